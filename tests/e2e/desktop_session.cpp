// SPDX-License-Identifier: MIT
#include "desktop_session.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "wayland_session.h"

namespace {

// A hang guard: GNOME Shell took 29 s to start on a machine at a load of a hundred.
const milliseconds START_DEADLINE(90000);
// Bounds one helper command, and also kwin_script's wait for its end marker, so a compositor that
// hangs after startup fails one call within ten seconds instead of using up the start deadline.
const milliseconds COMMAND_DEADLINE(10000);
// How long start_gnome waits between its two looks for a notice; it sleeps this long only when the
// first look found none.
const milliseconds NOTICE_QUIET(2000);
// A bare name, which Wayland resolves inside XDG_RUNTIME_DIR. The compositor and its clients are
// both given the session's folder there, so the socket appears as a file in that folder, and the
// readiness checks look for it.
const char* const SOCKET_NAME = "wayland-quarantile";
// Every window KWin manages, in KWin 6's words or else KWin 5's.
const char* const KWIN_WINDOWS = "(workspace.windowList ? workspace.windowList() : workspace.clientList())";

// Declared early because start_kwin ends by calling it, while the definition stands with the other
// two-monitor helpers in a later block of the same unnamed namespace.
std::string set_up_second_kwin_output(DesktopSession& session);

// Anyone may connect and own names: the buses serve this session alone.
bool write_bus_config(const std::string& path, const char* type, const std::string& socket) {
    std::ofstream out(path);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>"
        << type << "</type>\n  <listen>unix:path=" << socket
        << "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n    <allow send_destination=\"*\"/>\n"
           "    <allow receive_sender=\"*\"/>\n  </policy>\n</busconfig>\n";
    return static_cast<bool>(out);
}

// An empty text still creates the file, which is all the lock-warning-shown marker needs.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// setpriv ends each helper with the test process, even one killed at its deadline.
std::vector<std::string> as_owner(const Owner& owner, const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"setpriv", "--pdeathsig", "TERM"};
    // The identity is switched by setpriv before it executes the command, so files and sockets the
    // helper makes belong to the owner. setpriv wants to be told what becomes of the supplementary
    // groups when the group changes, hence --clear-groups.
    if (owner.change) {
        argv.insert(argv.end(),
                    {"--reuid", std::to_string(owner.uid), "--regid", std::to_string(owner.gid), "--clear-groups"});
    }
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// Gives the folder and everything now in it to the compositor's user. Files written afterwards
// belong to the test's user again, so each start function calls this once more after its last
// write and before it launches anything.
bool hand_over(const Owner& owner, const std::string& folder) {
    if (!owner.change) return true;
    std::error_code ignored;
    bool ok = chown(folder.c_str(), owner.uid, owner.gid) == 0;
    // The chown stands before "&& ok" so that one failure does not skip the remaining entries; ok
    // still stays false once it has become false.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        ok = chown(entry.path().c_str(), owner.uid, owner.gid) == 0 && ok;
    return ok;
}

// Stream formatting drops trailing zeros, so 2.0 becomes "2" and 1.25 stays "1.25", where
// std::to_string would write "2.000000". The text goes into command lines, environment variables
// and JSON alike.
std::string scale_text(double scale) {
    std::ostringstream out;
    out << scale;
    return out.str();
}

// Runs a command to its end and succeeds only if it exits with 0 within COMMAND_DEADLINE. Once the
// command has started, out receives what it printed even when the result is false, so a caller can
// quote it in an error; if it could not start, out is left as it was.
bool capture(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder, std::string& out) {
    Child child = start_child(argv, edits, folder, "command");
    if (child.pid <= 0) return false;
    const bool ended = wait_for_exit(child, COMMAND_DEADLINE);
    // The child is stopped before its output is read, so nothing is still writing to the file, and
    // the exit status is only asked of a child that ended by itself.
    if (!ended) stop_child(child);
    out = read_file(child.out_path);
    return ended && exit_status(child) == 0;
}

// gdbus --session follows this variable; without it the calls would go to the bus of whatever
// desktop the tests are run from.
EnvEdits bus_env(const DesktopSession& session) { return {{"DBUS_SESSION_BUS_ADDRESS", session.session_bus}}; }

// Runs JavaScript in GNOME Shell, which answers (true, '"TEXT"') for a string result.
bool shell_eval(const DesktopSession& session, const std::string& script, std::string& result) {
    std::string out;
    if (!capture({"gdbus",
                  "call",
                  "--session",
                  "--dest",
                  "org.gnome.Shell",
                  "--object-path",
                  "/org/gnome/Shell",
                  "--method",
                  "org.gnome.Shell.Eval",
                  script},
                 bus_env(session),
                 session.folder,
                 out))
        return false;
    // The answer (true, '"1280 720"') gives the result 1280 720. A script that failed answers with
    // false, and a result that is not a string has no inner quote, so neither matches this head
    // and the call fails with result untouched.
    const std::string head = "(true, '\"";
    if (out.rfind(head, 0) != 0) return false;
    // The text ends at the first double quote after the head, so scripts must return text without
    // any. An empty string is a valid result: the closing quote then follows at once and result
    // becomes empty.
    const size_t end = out.find('"', head.size());
    if (end == std::string::npos) return false;
    result = out.substr(head.size(), end - head.size());
    return true;
}

// KWin's scripts print to its own standard error, each line after "js: ".
bool kwin_script(DesktopSession& session, const std::string& body, std::string& result) {
    // A fresh number for each call keeps the file, the name KWin knows the script by and the end
    // marker apart from those of earlier calls.
    const std::string name = "quarantile" + std::to_string(++session.script_count);
    const std::string path = session.folder + "/" + name + ".js";
    const std::string end = "QEND " + name;
    // The marker is printed after the body, so seeing it means the body ran to its end. A body
    // that throws never reaches it, and the wait below then runs out and the call fails.
    if (!write_text(path, body + "\nprint('" + end + "');\n")) return false;
    const std::vector<std::string> call = {
        "gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting", "--method"};
    std::vector<std::string> load = call;
    load.insert(load.end(), {"org.kde.kwin.Scripting.loadScript", path, name});
    std::vector<std::string> start = call;
    start.push_back("org.kde.kwin.Scripting.start");
    std::vector<std::string> unload = call;
    unload.insert(unload.end(), {"org.kde.kwin.Scripting.unloadScript", name});
    std::string out;
    // The log grows over the whole session. Its size is taken before the script is loaded, so that
    // everything past this offset is new and output of earlier scripts is neither searched nor
    // returned.
    const size_t before = read_file(session.compositor.err_path).size();
    // Loading only registers the script with KWin and start is what runs it, so the order matters.
    // Neither reply carries what the script prints, which is why the compositor's error log is
    // polled next.
    if (!capture(load, bus_env(session), session.folder, out) || !capture(start, bus_env(session), session.folder, out))
        return false;
    std::string log;
    const bool ended = wait_until(COMMAND_DEADLINE, [&] {
        log = read_file(session.compositor.err_path);
        return log.size() > before && log.find(end, before) != std::string::npos;
    });
    // Unloaded whether or not the marker came, so scripts do not pile up in KWin; a failure here
    // does not change the result.
    capture(unload, bus_env(session), session.folder, out);
    if (!ended) return false;
    result.clear();
    std::istringstream lines(log.substr(before));
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("js: ");
        // Keeps the text after the four characters "js: " and drops log lines without them as well
        // as the marker. Each kept line ends in a newline, so a script that prints yes gives
        // "yes\n" here, where shell_eval would give "yes"; callers compare accordingly.
        if (at != std::string::npos && line.find(end) == std::string::npos) result += line.substr(at + 4) + "\n";
    }
    return true;
}

// Starts the private session and system buses and waits for their sockets. An empty string means
// success and any other text is the reason for the failure, a convention that all the start
// functions share.
std::string start_buses(DesktopSession& session, const Owner& owner) {
    const std::string session_socket = session.folder + "/session-bus";
    const std::string system_socket = session.folder + "/system-bus";
    if (!write_bus_config(session.folder + "/session.conf", "session", session_socket) ||
        !write_bus_config(session.folder + "/system.conf", "system", system_socket))
        return "could not write the bus configurations";
    // Must come before the daemons start: they run as the owner, have to read their configurations
    // and create their sockets in this folder.
    if (!hand_over(owner, session.folder)) return "could not hand over the folder";
    session.session_daemon =
        start_child(as_owner(owner, {"dbus-daemon", "--nofork", "--config-file=" + session.folder + "/session.conf"}),
                    {},
                    session.folder,
                    "session-bus");
    session.system_daemon =
        start_child(as_owner(owner, {"dbus-daemon", "--nofork", "--config-file=" + session.folder + "/system.conf"}),
                    {},
                    session.folder,
                    "system-bus");
    if (session.session_daemon.pid <= 0 || session.system_daemon.pid <= 0) return "could not start dbus-daemon";
    session.session_bus = "unix:path=" + session_socket;
    // The socket files are what shows that the daemons are listening. Both are needed before the
    // compositor starts, since it is given both addresses in its environment.
    const bool up = wait_until(START_DEADLINE, [&] {
        return std::filesystem::exists(session_socket) && std::filesystem::exists(system_socket);
    });
    if (!up)
        return "the private buses did not come up: " + read_file(session.session_daemon.err_path) +
               read_file(session.system_daemon.err_path);
    return std::string();
}

// Everything the compositor reads or writes stays inside the session's folder.
EnvEdits compositor_env(const DesktopSession& session) {
    // The entries without a value keep the desktop that runs the tests from leaking into the
    // compositor. start_gnome appends its own DISPLAY after these, and relies on that later entry
    // taking the place of the empty one.
    return {{"HOME", session.folder},
            {"XDG_RUNTIME_DIR", session.folder},
            {"XDG_CONFIG_HOME", session.folder + "/config"},
            {"XDG_DATA_HOME", session.folder + "/data"},
            {"XDG_CACHE_HOME", session.folder + "/cache"},
            {"XDG_STATE_HOME", session.folder + "/state"},
            {"DBUS_SESSION_BUS_ADDRESS", session.session_bus},
            {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + session.folder + "/system-bus"},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"WAYLAND_SOCKET", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"XDG_SESSION_TYPE", std::nullopt},
            {"XDG_CURRENT_DESKTOP", std::nullopt}};
}

// Reads numbers separated by spaces and rounds each to the nearest integer, so 1279.9 becomes
// 1280. A word among them stops the reading before the end of the text and gives false. Empty text
// gives true with an empty list, which is why callers also check the count.
bool parse_numbers(const std::string& text, std::vector<int32_t>& numbers) {
    numbers.clear();
    std::istringstream in(text);
    for (double n = 0; in >> n;) numbers.push_back(static_cast<int32_t>(std::lround(n)));
    return in.eof();
}

// The compositor's own window on its private X server, the one window mapped there.
Window nested_window(const XServer& server) {
    Display* const d = server.connection;
    Window root_again = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root_again, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    // Unmapped children are skipped, since a toolkit may create helper windows that never show.
    // Zero comes back while nothing is mapped yet, so the start functions can poll this until the
    // window appears.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable) found = children[i];
    }
    // Xlib allocates the list of children and leaves it to the caller to free; it is null when the
    // root has none.
    if (children != nullptr) XFree(children);
    return found;
}

// Keys from XTEST go to the X window under the pointer. The nested shell's window is its
// output in logical units, so at scale 2 it covers only the top-left quarter of the screen.
bool point_at_shell_window(const XServer& server) {
    Display* const d = server.connection;
    const Window w = nested_window(server);
    XWindowAttributes a;
    if (w == 0 || XGetWindowAttributes(d, w, &a) == 0) return false;
    // The target is the root window, so the coordinates are those of the X screen. A window at 0,
    // 0 of 960 x 540 puts the pointer at 480, 270, well inside it.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, a.x + a.width / 2, a.y + a.height / 2);
    // xdotool sends its keys over a connection of its own, so the X server must have handled the
    // move before this function returns, or a key could still go to the old place.
    XSync(d, False);
    return true;
}

// The first notice of GNOME Shell's own, "TITLE: BODY", that it has shown or queued since the
// first call, which sets a watch on its message tray; empty while there is none. Only plain
// letters, digits and punctuation are kept: a quote would end the answer's text, and gdbus reads
// backslashes in the script as escapes.
bool shell_notice(const DesktopSession& session, std::string& notice) {
    // The watch and the notice live on globalThis, which lasts between Eval calls. A later call
    // therefore still reads a notice whose banner has already gone. The handler stores only the
    // first one, and calling note() right after connecting catches one that was there before the
    // watch.
    return shell_eval(session,
                      "const t = Main.messageTray; if (!globalThis.quarantileWatch) { const note = () => { "
                      "const n = t._notification || t._notificationQueue[0]; if (n && !globalThis.quarantileNotice) "
                      "globalThis.quarantileNotice = [n.title, n.body ?? n.bannerBodyText].join(': ')"
                      ".replace(/[^A-Za-z0-9 .,:;!?()-]/g, ''); }; "
                      "globalThis.quarantileWatch = t.connect('queue-changed', note); note(); } "
                      "globalThis.quarantileNotice ?? ''",
                      notice);
}

// Converts to an 8-bit PPM, the form parse_ppm reads. The same file in the session's folder serves
// each shot, so the pixels have to be parsed before the next conversion.
bool png_to_shot(const DesktopSession& session, const std::string& png, Shot& shot) {
    const std::string ppm = session.folder + "/shot.ppm";
    if (run_command({"convert", png, "-depth", "8", "ppm:" + ppm}, {}, COMMAND_DEADLINE) != 0) return false;
    return parse_ppm(read_file(ppm), shot);
}

bool gnome_screenshot(DesktopSession& session, Shot& shot) {
    const std::string png = session.folder + "/shot.png";
    // Removes the previous shot, so that a call that leaves no file behind cannot pass off the old
    // picture as the new one. A file that is not there is no error.
    std::filesystem::remove(png);
    std::string out;
    // The two false arguments leave out the pointer and the flash. The shell writes the file
    // itself, running as the compositor's owner, which works because the folder was handed over.
    if (!capture({"gdbus",
                  "call",
                  "--session",
                  "--dest",
                  "org.gnome.Shell",
                  "--object-path",
                  "/org/gnome/Shell/Screenshot",
                  "--method",
                  "org.gnome.Shell.Screenshot.Screenshot",
                  "false",
                  "false",
                  png},
                 bus_env(session),
                 session.folder,
                 out) ||
        !png_to_shot(session, png, shot))
        return false;
    keep_shot(shot, "gnome-shell");
    return true;
}

// Headless mutter gives its seat no keyboard: it opens no input devices, and its
// virtual ones (remote desktop, Clutter's) carry no capabilities, so no client
// ever gets a wl_keyboard. Its nested backend takes the keys of its X window.
std::string start_gnome(DesktopSession& session, const Owner& owner) {
    const Configuration& s = session.screen;
    // The X screen has the configured size in real pixels at a depth of 24 bits, whatever the
    // scale.
    if (!start_x_server(session.x_server, std::to_string(s.width) + "x" + std::to_string(s.height) + "x24"))
        return "could not start Xvfb";
    std::error_code ignored;
    // The error is not looked at here because a missing directory shows at once: write_text cannot
    // open its file and the start fails with a message.
    std::filesystem::create_directories(session.folder + "/config/glib-2.0/settings", ignored);
    // Fractional scales need mutter's scaled framebuffers, as in GNOME's own settings.
    if (!write_text(session.folder + "/config/glib-2.0/settings/keyfile",
                    "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n"))
        return "could not write the settings";
    // Without GNOME's display manager the shell can lock no screen, and says so once per data
    // folder in a banner over the top of the screen for seconds; each session's folder is new.
    std::filesystem::create_directories(session.folder + "/data/gnome-shell", ignored);
    if (!write_text(session.folder + "/data/gnome-shell/lock-warning-shown", ""))
        return "could not record the lock warning as shown";
    if (!hand_over(owner, session.folder)) return "could not hand over the folder";
    EnvEdits edits = compositor_env(session);
    // A second_scale of 0 stands for a single monitor. With 1920 x 1080, scale 1.5 and
    // second_scale 1 these become "1920x1080", "2" and "1.5,1".
    edits.insert(edits.end(),
                 {{"DISPLAY", session.x_server.display},
                  {"GSETTINGS_BACKEND", "keyfile"},
                  {"MUTTER_DEBUG_DUMMY_MODE_SPECS", std::to_string(s.width) + "x" + std::to_string(s.height)},
                  {"MUTTER_DEBUG_NUM_DUMMY_MONITORS", s.second_scale > 0 ? "2" : "1"},
                  {"MUTTER_DEBUG_DUMMY_MONITOR_SCALES",
                   scale_text(s.scale) + (s.second_scale > 0 ? "," + scale_text(s.second_scale) : "")}});
    // Unsafe mode opens Eval and the screenshot calls to the test; only this session's bus reaches them.
    session.compositor = start_child(
        as_owner(
            owner,
            {"gnome-shell", "--nested", "--wayland", "--no-x11", "--unsafe-mode", "--wayland-display", SOCKET_NAME}),
        edits,
        session.folder,
        "gnome-shell");
    if (session.compositor.pid <= 0) return "could not start gnome-shell";
    // The shell shows its overview once it has started up, which a new window would not leave.
    std::string answer;
    // Also ends when the shell has died, so a crash is reported at once instead of after the full
    // deadline; that is why still_running is asked again below. Each poll hides the overview once
    // startup is over, and the last number turns 0 only when the shell has started and the
    // overview is gone, as in "1280 720 32 150 0".
    const bool ready = wait_until(START_DEADLINE, [&] {
        return !still_running(session.compositor) ||
               (std::filesystem::exists(session.folder + "/" + SOCKET_NAME) &&
                shell_eval(session,
                           "const l = Main.layoutManager; if (!l._startingUp) Main.overview.hide(); "
                           "const m = l.primaryMonitor; [m.width, m.height, Main.panel.height, "
                           "global.display.get_monitor_scale(0) * 100, l._startingUp || Main.overview.visible ? 1 : 0]"
                           ".join(' ')",
                           answer) &&
                answer.size() > 2 && answer.substr(answer.size() - 2) == " 0");
    });
    std::vector<int32_t> n;
    if (!ready || !still_running(session.compositor) || !parse_numbers(answer, n) || n.size() != 5)
        return "gnome-shell did not come up; its stderr: " + read_file(session.compositor.err_path);
    // Width, height and panel height come in logical units: a 1920 x 1080 screen at scale 1.5
    // gives 1280 x 720.
    session.logical_w = n[0];
    session.logical_h = n[1];
    session.top_bar = n[2];
    // The scale travels as hundredths because parse_numbers rounds to integers; 1.5 is compared as
    // 150 on both sides. A shell that chose another scale fails here rather than in a later test
    // about sizes.
    if (n[3] != std::lround(s.scale * 100)) return "gnome-shell runs at scale " + answer;
    // Besides proving that the window exists, this leaves the pointer over it. desktop_press does
    // not move the pointer itself, so its keys reach the shell only thanks to this step.
    if (!wait_until(START_DEADLINE, [&] { return point_at_shell_window(session.x_server); }))
        return "no window of gnome-shell's on its X server";
    // The shell's notices come as it finishes starting up; a banner over the screen would be
    // read in place of the game, so the session is ready only after a while with none.
    const std::string unasked = "gnome-shell did not say whether it showed a notice of its own";
    std::string notice;
    if (!shell_notice(session, notice)) return unasked;
    // This first call sets the watch. If it already finds a notice there is no need to wait;
    // otherwise the second call picks up whatever was queued during the pause.
    if (notice.empty()) {
        std::this_thread::sleep_for(NOTICE_QUIET);
        if (!shell_notice(session, notice)) return unasked;
    }
    if (!notice.empty()) {
        // The picture is taken for what gnome_screenshot keeps of it, and its result is ignored,
        // since the start fails with the notice's text either way.
        Shot kept;
        gnome_screenshot(session, kept);
        return "gnome-shell showed a notice of its own over the screen as it started, \"" + notice +
               "\": a notice it shows once is to be recorded as shown before it starts, as its lock warning is";
    }
    return std::string();
}

// KWin runs nested in a private X server, as GNOME Shell does: its virtual backend renders
// with QPainter where no DRM device exists, and then offers no screenshots, while its nested
// window can always be read back from the X server. KWin 6 takes the output's scale from its
// output configuration, not from --scale, so the configuration names it for the nested output.
// A key helper gets KWin's fake input only through a desktop entry that names its binary, which
// KF6 finds only through an applications menu (KF5 shipped one).
std::string start_kwin(DesktopSession& session, const Owner& owner) {
    const Configuration& s = session.screen;
    // With two outputs the X screen is twice as wide, for example 2560 x 720 for two of 1280 x
    // 720, so that both windows fit side by side and each can be read back uncovered.
    const bool two = s.second_scale > 0;
    // Each output is a window of its own, the second one moved beside the first.
    if (!start_x_server(session.x_server,
                        std::to_string(s.width * (two ? 2 : 1)) + "x" + std::to_string(s.height) + "x24"))
        return "could not start Xvfb";
    std::error_code failed;
    // A failure here is not lost although the next call overwrites the error: the files written
    // into these folders further down could not be opened, and the start would fail there.
    std::filesystem::create_directories(session.folder + "/data/applications", failed);
    std::filesystem::create_directories(session.folder + "/config/menus", failed);
    // The packaged binary carries a file capability that an unprivileged exec may refuse; a copy carries none.
    const std::string kwin = session.folder + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, failed);
    if (failed) return "could not copy kwin_wayland: " + failed.message();
    // The desktop entry below and the command in desktop_press both use this path. They have to
    // agree, because KWin grants the fake input interface by the binary that an entry names.
    session.key_client = session.folder + "/kwin_keys";
    std::filesystem::copy_file(KWIN_KEYS_BINARY, session.key_client, failed);
    if (failed) return "could not copy kwin_keys: " + failed.message();
    // With one output nothing is copied, and the error is still clear from the check above, so the
    // next test passes.
    if (two) std::filesystem::copy_file(KWIN_OUTPUTS_BINARY, session.folder + "/kwin_outputs", failed);
    if (failed) return "could not copy kwin_outputs: " + failed.message();
    // A release that keeps its output management to the clients it names finds this one so.
    if (two &&
        !write_text(session.folder + "/data/applications/quarantile-e2e-outputs.desktop",
                    "[Desktop Entry]\nType=Application\nName=Quarantile end-to-end outputs\nExec=" + session.folder +
                        "/kwin_outputs\nNoDisplay=true\n"
                        "X-KDE-Wayland-Interfaces=kde_output_management_v2,kde_output_device_v2\n"))
        return "could not write the outputs client's desktop entry";
    if (!write_text(session.folder + "/data/applications/quarantile-e2e-keys.desktop",
                    std::string("[Desktop Entry]\nType=Application\nName=Quarantile end-to-end keys\nExec=") +
                        session.key_client + "\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n") ||
        !write_text(session.folder + "/config/menus/applications.menu",
                    "<Menu><Name>Applications</Name><DefaultAppDirs/><Include><All/></Include></Menu>\n") ||
        !write_text(session.folder + "/config/kwinoutputconfig.json",
                    "[{\"name\": \"outputs\", \"data\": [{\"connectorName\": \"X11-0\", \"scale\": " +
                        scale_text(s.scale) + "}]}, {\"name\": \"setups\", \"data\": []}]\n"))
        return "could not write the desktop entry and KWin's configuration";
    // Comes after the last write, so the copied binaries, the desktop entries and the
    // configuration all belong to the user KWin runs as.
    if (!hand_over(owner, session.folder)) return "could not hand over the folder";
    EnvEdits edits = compositor_env(session);
    // The logging rule lets the output of scripts through to standard error, and kwin_script reads
    // its results there. A menu prefix taken over from the running desktop would make KDE look for
    // a menu file of another name than the applications.menu written above.
    edits.insert(edits.end(),
                 {{"QT_LOGGING_RULES", "kwin_scripting=true"},
                  {"QT_QPA_PLATFORM", std::nullopt},
                  {"XDG_MENU_PREFIX", std::nullopt},
                  {"XDG_CONFIG_DIRS", std::nullopt}});
    // Its nested output is sized in logical units.
    const auto logical = [&](int32_t pixels) { return std::to_string(std::lround(pixels / s.scale)); };
    std::vector<std::string> argv = {kwin,
                                     "--x11-display",
                                     session.x_server.display,
                                     "--width",
                                     logical(s.width),
                                     "--height",
                                     logical(s.height),
                                     "--scale",
                                     scale_text(s.scale),
                                     "--socket",
                                     SOCKET_NAME,
                                     "--no-lockscreen",
                                     "--no-global-shortcuts",
                                     "--no-kactivities"};
    if (two) argv.insert(argv.end(), {"--output-count", "2"});
    session.compositor = start_child(as_owner(owner, argv), edits, session.folder, "kwin");
    if (session.compositor.pid <= 0) return "could not start kwin_wayland";
    // KWin 5 numbers screens and desktops where KWin 6 passes objects; each takes its own.
    std::string answer;
    // As with GNOME, a dead compositor ends the wait early. The socket alone is not enough: the
    // script has to run and print its line, which proves that D-Bus, scripting and logging all
    // work before any test relies on them.
    const bool ready = wait_until(START_DEADLINE, [&] {
        return !still_running(session.compositor) ||
               (std::filesystem::exists(session.folder + "/" + SOCKET_NAME) &&
                kwin_script(session,
                            "const a = workspace.clientArea(KWin.FullScreenArea, workspace.activeScreen, "
                            "workspace.currentDesktop); print('SCREEN ' + [a.x, a.y, a.width, a.height].join(' '));",
                            answer) &&
                answer.rfind("SCREEN ", 0) == 0);
    });
    std::vector<int32_t> n;
    // The order of these tests matters. substr(7) cuts off "SCREEN " and throws on a shorter text,
    // such as the empty answer of a KWin that died, so it is reached only after the first two have
    // passed.
    if (!ready || !still_running(session.compositor) || !parse_numbers(answer.substr(7), n) || n.size() != 4)
        return "kwin_wayland did not come up; its stderr: " + read_file(session.compositor.err_path);
    // The first two of the four numbers are the screen's position, which is not needed here; the
    // other two are its size in logical units. The bare nested KWin has no panel, hence a top bar
    // of 0.
    session.logical_w = n[2];
    session.logical_h = n[3];
    session.top_bar = 0;
    // The nested window holds the output's pixels: the logical screen times the scale asked for.
    int32_t pixels_w = 0;
    int32_t pixels_h = 0;
    if (!wait_until(START_DEADLINE, [&] {
            const Window w = nested_window(session.x_server);
            return w != 0 && window_size(session.x_server.connection, w, pixels_w, pixels_h);
        }))
        return "no window of kwin_wayland's on its X server";
    // Allows one pixel for rounding to logical units. A width of 1000 at scale 1.5 is asked for as
    // 667, and 667 times 1.5 is 1000.5, half a pixel off. The second condition catches a KWin that
    // ignored the scale: its window would be 667 pixels wide, consistent at scale 1 but not the
    // size wanted.
    const auto is_scaled = [&](int32_t logical_size, int32_t pixel_size, int32_t wanted) {
        return std::abs(logical_size * s.scale - pixel_size) <= 1 && std::abs(pixel_size - wanted) <= 1;
    };
    if (!is_scaled(session.logical_w, pixels_w, s.width) || !is_scaled(session.logical_h, pixels_h, s.height))
        return "kwin_wayland shows a logical screen of " + std::to_string(session.logical_w) + " x " +
               std::to_string(session.logical_h) + " in " + std::to_string(pixels_w) + " x " +
               std::to_string(pixels_h) + " pixels, not at scale " + scale_text(s.scale);
    return two ? set_up_second_kwin_output(session) : std::string();
}

// The nested output's window, read back from the X server it draws into.
bool kwin_screenshot(DesktopSession& session, Shot& shot) {
    const Window w = nested_window(session.x_server);
    return w != 0 && screenshot(session.x_server.connection, w, shot);
}

// One key under the two names the tools want: a keysym for xdotool, and the evdev code as decimal
// text for the KWin helper's command line. The two differ even for digits, as the key 1 has code
// 2.
struct KeyNames {
    const char* keysym;  // for xdotool
    const char* evdev;   // for KWin's fake input
};

// desktop_press uses a Key directly as the index, without a bounds check, so the rows have to stay
// in the order of that enumeration and a new key needs its row in the same place.
constexpr KeyNames KEY_NAMES[] = {
    {"Escape", "1"},
    {"1", "2"},
    {"2", "3"},
    {"3", "4"},
    {"n", "49"},
    {"p", "25"},
};

}  // namespace

// Returns an empty string once the desktop is ready for clients, otherwise the reason. Nothing is
// undone on failure: the processes and the folder stay recorded in session, so
// stop_desktop_session has to be called in that case too.
std::string start_desktop_session(DesktopSession& session, const Configuration& screen) {
    // Stored first because start_gnome, start_kwin and later most of the calls on a session read
    // the desktop, size and scales from here.
    session.screen = screen;
    session.folder = make_temp_folder();
    if (session.folder.empty()) return "no temporary folder";
    const Owner owner = compositor_owner();
    const std::string buses = start_buses(session, owner);
    if (!buses.empty()) return buses;
    return screen.desktop == GNOME ? start_gnome(session, owner) : start_kwin(session, owner);
}

// Takes things down in the reverse of the order they were started: the compositor before the X
// server it draws into and the buses it talks to. The folder goes last, since it holds the sockets
// and the logs of them all. The X server is checked first because a start may fail before there is
// one.
void stop_desktop_session(DesktopSession& session) {
    stop_child(session.compositor);
    if (session.x_server.process.pid > 0) stop_x_server(session.x_server);
    stop_child(session.system_daemon);
    stop_child(session.session_daemon);
    remove_folder(session.folder);
    session.folder.clear();
}

// The folder and the socket name are the ones the compositor was started with. Without a DISPLAY a
// client cannot fall back to X11 and pass a test without using Wayland at all.
EnvEdits desktop_client_env(const DesktopSession& session) {
    return {{"XDG_RUNTIME_DIR", session.folder},
            {"WAYLAND_DISPLAY", SOCKET_NAME},
            {"DISPLAY", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", session.session_bus}};
}

Child start_desktop_client(const DesktopSession& session, const std::vector<std::string>& argv, const char* name) {
    EnvEdits edits = desktop_client_env(session);
    // In a sanitizer build, the system's graphics libraries keep allocations that SDL_Quit
    // does not return; the game itself allocates nothing.
    edits.insert(edits.end(), {{"SDL_VIDEODRIVER", "wayland"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    // The client keeps the test's own user, unlike the helpers that go through as_owner. setpriv
    // replaces itself with the command, so the pid of the child is the game's own, and the window
    // lookups by pid depend on that.
    std::vector<std::string> command = {"setpriv", "--pdeathsig", "TERM"};
    command.insert(command.end(), argv.begin(), argv.end());
    return start_child(command, edits, session.folder, name);
}

// Keeps the last 2000 bytes, where the cause of a failure usually stands: of 5000 bytes the text
// from offset 3000 on. The size is compared first so that the subtraction cannot wrap around.
std::string stderr_end(const Child& client) {
    constexpr size_t KEEP = 2000;
    const std::string text = read_file(client.err_path);
    return text.size() <= KEEP ? text : text.substr(text.size() - KEEP);
}

// Waits first for a window with a size and then for the keyboard focus, each with its own
// deadline. On success the text is empty and window holds the geometry of the last poll.
std::string desktop_client_shown(DesktopSession& session, Child& client, DesktopWindow& window) {
    const milliseconds deadline(20000);
    const bool shown = wait_until(deadline, [&] {
        window = desktop_window_of(session, client.pid);
        // A window may be listed before it has any content, so a width above 0 is asked for as
        // well. A client that has exited ends the wait at once, and its error output is returned.
        return (window.found && window.content.width > 0) || !still_running(client);
    });
    if (!shown || !still_running(client)) return "no window; its stderr ends: " + stderr_end(client);
    // desktop_focus asks for the focus as well as testing it, so polling it repeats the request
    // until the compositor has granted it.
    if (!wait_until(deadline, [&] { return desktop_focus(session, client.pid); }))
        return "the window did not take the keyboard focus";
    return "";
}

// The window comes back with found false when the compositor could not be asked, when the process
// has no window, and also when it has several, because the count of numbers then does not match:
// two windows in GNOME give 18 instead of 9.
DesktopWindow desktop_window_of(DesktopSession& session, pid_t pid) {
    DesktopWindow window;
    std::string answer;
    const std::string p = std::to_string(pid);
    bool asked = false;
    if (session.screen.desktop == GNOME) {
        // The first query of a window attaches a counter to its actor, and later ones read it. The
        // count therefore starts from that query and not from the window's first frame, so only
        // the difference between two queries says anything about drawing.
        asked = shell_eval(session,
                           "global.get_window_actors().filter(a => a.meta_window.get_pid() == " + p +
                               ").map(a => { if (a._quarantileFrames === undefined) { a._quarantileFrames = 0; "
                               "a.connect('damaged', () => { a._quarantileFrames++; }); } "
                               "const w = a.meta_window; const f = w.get_frame_rect(); const b = w.get_buffer_rect(); "
                               "return [b.x, b.y, b.width, b.height, f.x, f.y, f.width, f.height, a._quarantileFrames]"
                               ".join(' '); }).join(' ')",
                           answer);
    } else {
        asked = kwin_script(session,
                            std::string(KWIN_WINDOWS) + ".filter(c => c.pid == " + p +
                                ").forEach(c => { const b = c.bufferGeometry; const f = c.frameGeometry; "
                                "print([b.x, b.y, b.width, b.height, f.x, f.y, f.width, f.height].join(' ')); });",
                            answer);
    }
    std::vector<int32_t> n;
    const bool counts_frames = session.screen.desktop == GNOME;
    // KWin's script has no frame counter, so it prints 8 numbers and window.frames keeps its
    // initial value.
    const size_t fields = counts_frames ? 9 : 8;
    if (!asked || !parse_numbers(answer, n) || n.size() != fields) return window;
    window.found = true;
    // The content is the rectangle of the client's buffer, and the outline is the frame that the
    // window manager places; the two can differ.
    window.content = {n[0], n[1], n[2], n[3]};
    window.outline = {n[4], n[5], n[6], n[7]};
    if (counts_frames) window.frames = n[8];
    return window;
}

// Asks for the focus and reports whether the window has it, all within one script. The compositor
// may grant it only later, so a first answer of no is normal and callers poll. Without a window of
// that process the result is false.
bool desktop_focus(DesktopSession& session, pid_t pid) {
    const std::string p = std::to_string(pid);
    std::string answer;
    if (session.screen.desktop == GNOME) {
        return shell_eval(session,
                          "const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() == " + p +
                              "); if (w && !w.has_focus()) w.activate(global.get_current_time()); "
                              "w && w.has_focus() ? 'yes' : 'no'",
                          answer) &&
               answer == "yes";
    }
    // The exact comparison requires one line, so a process with two windows never counts as
    // focused. The presence of windowList tells KWin 6 from KWin 5, which has another name for the
    // active window.
    return kwin_script(session,
                       std::string(KWIN_WINDOWS) + ".filter(c => c.pid == " + p +
                           ").forEach(c => { if (workspace.windowList) workspace.activeWindow = c; "
                           "else workspace.activeClient = c; print(c.active ? 'yes' : 'no'); });",
                       answer) &&
           answer == "yes\n";
}

bool desktop_screenshot(DesktopSession& session, Shot& shot) {
    return session.screen.desktop == GNOME ? gnome_screenshot(session, shot) : kwin_screenshot(session, shot);
}

// False means that the shell could not be asked, not that there is no notice. An empty notice with
// true means none so far, and that is always the answer on KWin, where nothing is asked.
bool desktop_notice(const DesktopSession& session, std::string& notice) {
    notice.clear();
    return session.screen.desktop != GNOME || shell_notice(session, notice);
}

bool desktop_press(DesktopSession& session, Key key) {
    const KeyNames& names = KEY_NAMES[key];
    // The result says that the key was sent, not that the game has handled it. In GNOME it goes to
    // the X window under the pointer, which start_gnome left over the shell.
    if (session.screen.desktop == GNOME)
        return run_command(
                   {"xdotool", "key", names.keysym}, {{"DISPLAY", session.x_server.display}}, COMMAND_DEADLINE) == 0;
    // As the compositor's own user, since KWin reads the client's binary from /proc.
    return run_command(as_owner(compositor_owner(), {session.key_client, names.evdev}),
                       desktop_client_env(session),
                       COMMAND_DEADLINE) == 0;
}

bool desktop_minimise(DesktopSession& session, pid_t pid, bool minimised) {
    const std::string p = std::to_string(pid);
    std::string answer;
    if (session.screen.desktop == GNOME) {
        // Restoring also activates the window, so the keyboard focus comes back with it and keys
        // can be sent again.
        const std::string act = minimised
                                    ? "w.minimize();"
                                    : "w.unminimize(global.get_current_time()); w.activate(global.get_current_time());";
        // The script acts and then reads the state back, so true means that the compositor reports
        // the state asked for. If there is no such window, w is undefined and the answer is no.
        return shell_eval(session,
                          "const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() == " + p +
                              "); if (w) { " + act + " } w && w.minimized == " + (minimised ? "true" : "false") +
                              " ? 'yes' : 'no'",
                          answer) &&
               answer == "yes";
    }
    const std::string act = minimised ? "c.minimized = true;"
                                      : "c.minimized = false; if (workspace.windowList) workspace.activeWindow = c; "
                                        "else workspace.activeClient = c;";
    return kwin_script(session,
                       std::string(KWIN_WINDOWS) + ".filter(c => c.pid == " + p + ").forEach(c => { " + act +
                           " print(c.minimized == " + (minimised ? "true" : "false") + " ? 'yes' : 'no'); });",
                       answer) &&
           answer == "yes\n";
}

// The index counts from 0 on both desktops. A second workspace is added when there is only one, so
// 0 and 1 can be used from the start; on KWin 5 the index 1 becomes desktop 2.
bool desktop_workspace(DesktopSession& session, int32_t index) {
    const std::string i = std::to_string(index);
    std::string answer;
    if (session.screen.desktop == GNOME) {
        return shell_eval(session,
                          "const m = global.workspace_manager; const t = global.get_current_time(); "
                          "if (m.n_workspaces < 2) m.append_new_workspace(false, t); "
                          "m.get_workspace_by_index(" +
                              i + ").activate(t); m.get_active_workspace_index() == " + i + " ? 'yes' : 'no'",
                          answer) &&
               answer == "yes";
    }
    // KWin 6 holds desktops as objects, KWin 5 as numbers from 1.
    return kwin_script(
               session,
               "if (workspace.windowList) { if (workspace.desktops.length < 2) workspace.createDesktop(1, 'two'); "
               "workspace.currentDesktop = workspace.desktops[" +
                   i + "]; print(workspace.currentDesktop == workspace.desktops[" + i +
                   "] ? 'yes' : 'no'); } else { if (workspace.desktops < 2) workspace.desktops = 2; "
                   "workspace.currentDesktop = " +
                   i + " + 1; print(workspace.currentDesktop == " + i + " + 1 ? 'yes' : 'no'); }",
               answer) &&
           answer == "yes\n";
}

// ---- Taking the window out of its own size: maximise and half-screen tiles ----

namespace {

// mutter's default bindings; the nested shell takes them from its X window as a keyboard's.
constexpr const char* GNOME_PLACING_KEYS[] = {"super+Up", "super+Left", "super+Right"};
// KWin's actions behind Meta+PgUp, Meta+Left and Meta+Right: its shortcuts are off in the nested
// session, so a script calls the actions they call.
constexpr const char* KWIN_PLACING_SLOTS[] = {
    "slotWindowMaximize", "slotWindowQuickTileLeft", "slotWindowQuickTileRight"};

}  // namespace

// Takes no pid: the key or the action applies to whichever window is active, so the window needs
// the focus first. True means only that the request went out, and callers have to watch the
// geometry for the change.
bool desktop_place(DesktopSession& session, Placing placing, bool placed) {
    if (session.screen.desktop == GNOME) {
        // The pointer is put back over the shell each time, because the key goes to the X window
        // beneath it. Leaving any of the placings uses the same key, super+Down.
        return point_at_shell_window(session.x_server) &&
               run_command({"xdotool", "key", placed ? GNOME_PLACING_KEYS[placing] : "super+Down"},
                           {{"DISPLAY", session.x_server.display}},
                           COMMAND_DEADLINE) == 0;
    }
    std::string answer;
    // The same action is called whatever placed says, so leaving a placing depends on the action
    // undoing itself when it is called again, with the same placing as before.
    return kwin_script(
               session, std::string("workspace.") + KWIN_PLACING_SLOTS[placing] + "(); print('done');", answer) &&
           answer == "done\n";
}

bool desktop_lets_resize(DesktopSession& session, pid_t pid, bool& resizable) {
    const std::string p = std::to_string(pid);
    std::string answer;
    bool asked = false;
    if (session.screen.desktop == GNOME) {
        asked =
            shell_eval(session,
                       "const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() == " + p +
                           "); w ? (w.allows_resize() ? 'yes' : 'no') : ''",
                       answer);
        // Gives the shell's answer the line end that KWin's printed one has, so both can be
        // compared alike below. With no window the text is neither yes nor no, and the function
        // returns false.
        answer += "\n";
    } else {
        asked = kwin_script(session,
                            std::string(KWIN_WINDOWS) + ".filter(c => c.pid == " + p +
                                ").forEach(c => print(c.resizeable ? 'yes' : 'no'));",
                            answer);
    }
    // The return value says whether the compositor gave a clear answer, and resizable what it was.
    // When the return value is false, resizable is false as well and means nothing.
    resizable = answer == "yes\n";
    return asked && (resizable || answer == "no\n");
}

// The part of the screen that maximised windows may fill, in logical units, so GNOME's top bar is
// left out. Area is changed only when exactly four numbers came back.
bool desktop_work_area(DesktopSession& session, Rect& area) {
    std::string answer;
    bool asked = false;
    if (session.screen.desktop == GNOME) {
        asked = shell_eval(session,
                           "const a = global.workspace_manager.get_active_workspace().get_work_area_for_monitor("
                           "global.display.get_primary_monitor()); [a.x, a.y, a.width, a.height].join(' ')",
                           answer);
    } else {
        asked = kwin_script(session,
                            "const a = workspace.clientArea(KWin.MaximizeArea, workspace.activeScreen, "
                            "workspace.currentDesktop); print([a.x, a.y, a.width, a.height].join(' '));",
                            answer);
    }
    std::vector<int32_t> n;
    if (!asked || !parse_numbers(answer, n) || n.size() != 4) return false;
    area = {n[0], n[1], n[2], n[3]};
    return true;
}

// ---- Two monitors ----

// GNOME Shell's nested backend makes as many dummy monitors as asked, side by side,
// each at its own scale, and its display configuration takes one out and puts it back. KWin's
// nested backend opens one X window per output; the second output's scale, and taking it out,
// go through KWin's output management, as Plasma's display settings do.
namespace {

// The name KWin gives its second nested output; the first is the X11-0 that start_kwin writes into
// the output configuration.
const char* const SECOND_KWIN_OUTPUT = "X11-1";

// Without arguments the helper lists the outputs, which desktop_monitors parses; with a name, on
// or off and a scale it changes one. It is run from its copy in the session's folder, since that
// is the path the desktop entry names.
bool kwin_outputs(const DesktopSession& session, const std::vector<std::string>& arguments, std::string& out) {
    std::vector<std::string> command = {session.folder + "/kwin_outputs"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return capture(as_owner(compositor_owner(), command), desktop_client_env(session), session.folder, out);
}

// The outputs' X windows, in the order KWin made them.
std::vector<Window> kwin_output_windows(const XServer& server) {
    Display* const d = server.connection;
    Window root_again = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(d, DefaultRootWindow(d), &root_again, &parent, &children, &count) == 0) return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable) found.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    // XQueryTree lists windows from the bottom of the stack to the top, which can change. Ids that
    // one client allocates normally rise as it creates windows, so sorting by id puts the first
    // output's window first whatever the stacking.
    std::sort(found.begin(), found.end());
    return found;
}

// Both windows open at the X screen's corner, and a shot of the one below would read the other.
std::string set_up_second_kwin_output(DesktopSession& session) {
    std::string out;
    if (!kwin_outputs(session, {SECOND_KWIN_OUTPUT, "on", scale_text(session.screen.second_scale)}, out))
        return "KWin did not take the second output's scale: " + out;
    std::vector<Window> windows;
    // The lambda stores the list and tests its size, so windows holds both entries once the wait
    // succeeds and windows[1] is valid below.
    if (!wait_until(START_DEADLINE, [&] { return (windows = kwin_output_windows(session.x_server)).size() == 2; }))
        return "kwin_wayland did not open a window for each output";
    // X positions are in pixels, so the second window moves by the full pixel width and not the
    // logical one: with 1280 it starts at 1280 on an X screen 2560 wide.
    XMoveWindow(session.x_server.connection, windows[1], session.screen.width, 0);
    XSync(session.x_server.connection, False);
    return std::string();
}

// Writes the list of logical monitors as GVariant text: position, scale, transform, whether it is
// primary, then connector and mode. Leaving the second entry out is what switches that monitor
// off.
std::string gnome_monitors_config(const DesktopSession& session, bool both) {
    const Configuration& s = session.screen;
    std::ostringstream config;
    const auto monitor = [&](int32_t x, double scale, bool primary, const char* connector) {
        config << "(" << x << ", 0, " << scale << ", 0, " << (primary ? "true" : "false") << ", [('" << connector
               << "', '" << s.width << "x" << s.height << "@60.000', @a{sv} {})])";
    };
    config << "[";
    monitor(0, s.scale, true, "LVDS1");
    if (both) {
        config << ", ";
        // Positions are in logical units while the mode is in pixels. At 1920 pixels and scale 1.5
        // the second monitor starts at 1280, right at the edge of the first; a gap or an overlap
        // would make mutter refuse the layout.
        monitor(static_cast<int32_t>(std::lround(s.width / s.scale)), s.second_scale, false, "LVDS2");
    }
    config << "]";
    return config.str();
}

bool gnome_second_monitor(const DesktopSession& session, bool on) {
    const std::vector<std::string> call = {"gdbus",
                                           "call",
                                           "--session",
                                           "--dest",
                                           "org.gnome.Mutter.DisplayConfig",
                                           "--object-path",
                                           "/org/gnome/Mutter/DisplayConfig",
                                           "--method"};
    std::vector<std::string> state = call;
    state.push_back("org.gnome.Mutter.DisplayConfig.GetCurrentState");
    std::string out;
    const std::string head = "(uint32 ";
    if (!capture(state, bus_env(session), session.folder, out) || out.rfind(head, 0) != 0) return false;
    // The reply begins like "(uint32 5, [", and the text between the head and the first comma is
    // the serial, here 5. mutter refuses a change that carries an outdated serial, so it is read
    // anew before each one.
    const std::string serial = out.substr(head.size(), out.find(',') - head.size());
    std::vector<std::string> apply = call;
    // Method 1: for this session only, as the settings' own "keep changes" is not asked for.
    apply.insert(apply.end(),
                 {"org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig",
                  serial,
                  "1",
                  gnome_monitors_config(session, on),
                  "@a{sv} {}"});
    return capture(apply, bus_env(session), session.folder, out);
}

}  // namespace

// Lists the monitors that are switched on, with their whole area, work area and scale. The list is
// emptied first, so a failed call does not leave the previous monitors in it.
bool desktop_monitors(DesktopSession& session, std::vector<DesktopMonitor>& monitors) {
    monitors.clear();
    std::string answer;
    std::vector<int32_t> n;
    if (session.screen.desktop == GNOME) {
        if (!shell_eval(session,
                        "const s = global.workspace_manager.get_active_workspace(); "
                        "Main.layoutManager.monitors.map((m, i) => { const w = s.get_work_area_for_monitor(i); "
                        "return [m.x, m.y, m.width, m.height, w.x, w.y, w.width, w.height, m.geometry_scale * 100]"
                        ".join(' '); }).join(' ')",
                        answer) ||
            !parse_numbers(answer, n) || n.empty() || n.size() % 9 != 0)
            return false;
        for (size_t i = 0; i < n.size(); i += 9) {
            // Nine numbers per monitor: four for the area, four for the work area and the scale in
            // hundredths, so 150 becomes 1.5 again. Scales finer than that come back rounded to
            // two decimals.
            monitors.push_back(
                {{n[i], n[i + 1], n[i + 2], n[i + 3]}, {n[i + 4], n[i + 5], n[i + 6], n[i + 7]}, n[i + 8] / 100.0});
        }
        return true;
    }
    // KWin's nested outputs have no panel: the work area is the whole output.
    if (!kwin_outputs(session, {}, answer)) return false;
    std::istringstream lines(answer);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string name;
        int32_t x = 0;
        int32_t y = 0;
        int32_t enabled = 0;
        double scale = 0;
        int32_t w = 0;
        int32_t h = 0;
        // Indented lines and lines that do not parse are skipped, not treated as errors. The scale
        // is checked here because the size is divided by it below.
        if (line.rfind("  ", 0) == 0 || !(in >> name >> x >> y >> enabled >> scale >> w >> h) || scale <= 0) continue;
        if (enabled == 0) continue;
        // The helper's sizes are divided by the scale to get logical units, so 1920 at 1.5 becomes
        // 1280; the position is used as it comes.
        const Rect area = {
            x, y, static_cast<int32_t>(std::lround(w / scale)), static_cast<int32_t>(std::lround(h / scale))};
        monitors.push_back({area, area, scale});
    }
    return !monitors.empty();
}

// Moves the frame, not the client's buffer, to a place in the coordinates shared by all monitors,
// which is how a window gets onto the second one. A yes means that the window was found and the
// move asked for; where it ended up has to be read with desktop_window_of.
bool desktop_move(DesktopSession& session, pid_t pid, int32_t x, int32_t y) {
    const std::string p = std::to_string(pid);
    const std::string at = std::to_string(x) + ", " + std::to_string(y);
    std::string answer;
    if (session.screen.desktop == GNOME) {
        return shell_eval(session,
                          "const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() == " + p +
                              "); if (w) w.move_frame(true, " + at + "); w ? 'yes' : 'no'",
                          answer) &&
               answer == "yes";
    }
    return kwin_script(session,
                       std::string(KWIN_WINDOWS) + ".filter(c => c.pid == " + p +
                           ").forEach(c => { const f = c.frameGeometry; c.frameGeometry = {x: " + std::to_string(x) +
                           ", y: " + std::to_string(y) + ", width: f.width, height: f.height}; print('yes'); });",
                       answer) &&
           answer == "yes\n";
}

// The size of the texture the client drew, in pixels and not in logical units, which shows whether
// it rendered at the monitor's scale. A window without a texture yet gives an empty answer and so
// false. Width and height change only on success.
bool desktop_buffer_size(DesktopSession& session, pid_t pid, int32_t& width, int32_t& height) {
    if (session.screen.desktop != GNOME) return false;
    std::string answer;
    std::vector<int32_t> n;
    if (!shell_eval(session,
                    "global.get_window_actors().filter(a => a.meta_window.get_pid() == " + std::to_string(pid) +
                        ").map(a => { const t = a.get_texture().get_texture(); "
                        "return t ? [t.get_width(), t.get_height()].join(' ') : ''; }).join(' ')",
                    answer) ||
        !parse_numbers(answer, n) || n.size() != 2)
        return false;
    width = n[0];
    height = n[1];
    return true;
}

// The scale is sent along only when switching on; the helper gets just the name and "off"
// otherwise. In GNOME the whole layout is applied again, with or without the second monitor.
bool desktop_second_monitor(DesktopSession& session, bool on) {
    if (session.screen.desktop == GNOME) return gnome_second_monitor(session, on);
    std::string out;
    std::vector<std::string> arguments = {SECOND_KWIN_OUTPUT, on ? "on" : "off"};
    if (on) arguments.push_back(scale_text(session.screen.second_scale));
    return kwin_outputs(session, arguments, out);
}

// Reads the second output's own X window, which the move at startup keeps clear of the first. It
// needs exactly two mapped windows, and fails on GNOME, where this way of reading a second monitor
// is not offered.
bool desktop_second_monitor_shot(DesktopSession& session, Shot& shot) {
    if (session.screen.desktop != KWIN) return false;
    const std::vector<Window> windows = kwin_output_windows(session.x_server);
    return windows.size() == 2 && screenshot(session.x_server.connection, windows[1], shot);
}
