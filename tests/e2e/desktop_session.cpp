// SPDX-License-Identifier: MIT
#include "desktop_session.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "wayland_session.h"

namespace {

const milliseconds START_DEADLINE(30000);
const milliseconds COMMAND_DEADLINE(10000);
const char* const SOCKET_NAME = "wayland-quarantile";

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

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// setpriv ends each helper with the test process, even one killed at its deadline.
std::vector<std::string> as_owner(const Owner& owner, const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"setpriv", "--pdeathsig", "TERM"};
    if (owner.change) {
        argv.insert(argv.end(),
                    {"--reuid", std::to_string(owner.uid), "--regid", std::to_string(owner.gid), "--clear-groups"});
    }
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

bool hand_over(const Owner& owner, const std::string& folder) {
    if (!owner.change) return true;
    std::error_code ignored;
    bool ok = chown(folder.c_str(), owner.uid, owner.gid) == 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        ok = chown(entry.path().c_str(), owner.uid, owner.gid) == 0 && ok;
    return ok;
}

std::string scale_text(double scale) {
    std::ostringstream out;
    out << scale;
    return out.str();
}

bool capture(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder, std::string& out) {
    Child child = start_child(argv, edits, folder, "command");
    if (child.pid <= 0) return false;
    const bool ended = wait_for_exit(child, COMMAND_DEADLINE);
    if (!ended) stop_child(child);
    out = read_file(child.out_path);
    return ended && exit_status(child) == 0;
}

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
    const std::string head = "(true, '\"";
    if (out.rfind(head, 0) != 0) return false;
    const size_t end = out.find('"', head.size());
    if (end == std::string::npos) return false;
    result = out.substr(head.size(), end - head.size());
    return true;
}

// KWin's scripts print to its own standard error, each line after "js: ".
bool kwin_script(DesktopSession& session, const std::string& body, std::string& result) {
    const std::string name = "quarantile" + std::to_string(++session.script_count);
    const std::string path = session.folder + "/" + name + ".js";
    const std::string end = "QEND " + name;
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
    const size_t before = read_file(session.compositor.err_path).size();
    if (!capture(load, bus_env(session), session.folder, out) || !capture(start, bus_env(session), session.folder, out))
        return false;
    std::string log;
    const bool ended = wait_until(COMMAND_DEADLINE, [&] {
        log = read_file(session.compositor.err_path);
        return log.size() > before && log.find(end, before) != std::string::npos;
    });
    capture(unload, bus_env(session), session.folder, out);
    if (!ended) return false;
    result.clear();
    std::istringstream lines(log.substr(before));
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("js: ");
        if (at != std::string::npos && line.find(end) == std::string::npos) result += line.substr(at + 4) + "\n";
    }
    return true;
}

std::string start_buses(DesktopSession& session, const Owner& owner) {
    const std::string session_socket = session.folder + "/session-bus";
    const std::string system_socket = session.folder + "/system-bus";
    if (!write_bus_config(session.folder + "/session.conf", "session", session_socket) ||
        !write_bus_config(session.folder + "/system.conf", "system", system_socket))
        return "could not write the bus configurations";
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

bool parse_numbers(const std::string& text, std::vector<int32_t>& numbers) {
    numbers.clear();
    std::istringstream in(text);
    for (double n = 0; in >> n;) numbers.push_back(static_cast<int32_t>(std::lround(n)));
    return in.eof();
}

// Keys from XTEST go to the X window under the pointer. The nested shell's window is its
// output in logical units, so at scale 2 it covers only the top-left quarter of the screen.
bool point_at_shell_window(const XServer& server) {
    Display* const d = server.connection;
    const Window root = DefaultRootWindow(d);
    Window root_again = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &root_again, &parent, &children, &count) == 0) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
        XWarpPointer(d, None, root, 0, 0, 0, 0, a.x + a.width / 2, a.y + a.height / 2);
        found = true;
    }
    if (children != nullptr) XFree(children);
    XSync(d, False);
    return found;
}

// Headless mutter gives its seat no keyboard: it opens no input devices, and its
// virtual ones (remote desktop, Clutter's) carry no capabilities, so no client
// ever gets a wl_keyboard. Its nested backend takes the keys of its X window.
std::string start_gnome(DesktopSession& session, const Owner& owner) {
    const Configuration& s = session.screen;
    if (!start_x_server(session.x_server, std::to_string(s.width) + "x" + std::to_string(s.height) + "x24"))
        return "could not start Xvfb";
    std::error_code ignored;
    std::filesystem::create_directories(session.folder + "/config/glib-2.0/settings", ignored);
    // Fractional scales need mutter's scaled framebuffers, as in GNOME's own settings.
    if (!write_text(session.folder + "/config/glib-2.0/settings/keyfile",
                    "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n"))
        return "could not write the settings";
    if (!hand_over(owner, session.folder)) return "could not hand over the folder";
    EnvEdits edits = compositor_env(session);
    edits.insert(edits.end(),
                 {{"DISPLAY", session.x_server.display},
                  {"GSETTINGS_BACKEND", "keyfile"},
                  {"MUTTER_DEBUG_DUMMY_MODE_SPECS", std::to_string(s.width) + "x" + std::to_string(s.height)},
                  {"MUTTER_DEBUG_DUMMY_MONITOR_SCALES", scale_text(s.scale)}});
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
    session.logical_w = n[0];
    session.logical_h = n[1];
    session.top_bar = n[2];
    if (n[3] != std::lround(s.scale * 100)) return "gnome-shell runs at scale " + answer;
    if (!wait_until(START_DEADLINE, [&] { return point_at_shell_window(session.x_server); }))
        return "no window of gnome-shell's on its X server";
    return std::string();
}

// A key helper gets KWin's fake input only through a desktop entry that names its binary.
std::string start_kwin(DesktopSession& session, const Owner& owner) {
    const Configuration& s = session.screen;
    std::error_code failed;
    std::filesystem::create_directories(session.folder + "/data/applications", failed);
    // The packaged binary carries a file capability that an unprivileged exec may refuse; a copy carries none.
    const std::string kwin = session.folder + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, failed);
    if (failed) return "could not copy kwin_wayland: " + failed.message();
    session.key_client = session.folder + "/kwin_keys";
    std::filesystem::copy_file(KWIN_KEYS_BINARY, session.key_client, failed);
    if (failed) return "could not copy kwin_keys: " + failed.message();
    if (!write_text(session.folder + "/data/applications/quarantile-e2e-keys.desktop",
                    std::string("[Desktop Entry]\nType=Application\nName=Quarantile end-to-end keys\nExec=") +
                        session.key_client + "\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"))
        return "could not write the desktop entry";
    if (!hand_over(owner, session.folder)) return "could not hand over the folder";
    EnvEdits edits = compositor_env(session);
    edits.insert(edits.end(),
                 {{"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"},
                  {"QT_LOGGING_RULES", "kwin_scripting=true"},
                  {"QT_QPA_PLATFORM", std::nullopt}});
    // Its virtual output is sized in logical units.
    const auto logical = [&](int32_t pixels) { return std::to_string(std::lround(pixels / s.scale)); };
    session.compositor = start_child(as_owner(owner,
                                              {kwin,
                                               "--virtual",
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
                                               "--no-kactivities"}),
                                     edits,
                                     session.folder,
                                     "kwin");
    if (session.compositor.pid <= 0) return "could not start kwin_wayland";
    std::string answer;
    const bool ready = wait_until(START_DEADLINE, [&] {
        return !still_running(session.compositor) ||
               (std::filesystem::exists(session.folder + "/" + SOCKET_NAME) &&
                kwin_script(session,
                            "const a = workspace.clientArea(KWin.FullScreenArea, 0, 1); "
                            "print('" +
                                std::string("SCREEN") + " ' + a.x + ' ' + a.y + ' ' + a.width + ' ' + a.height);",
                            answer) &&
                answer.rfind("SCREEN ", 0) == 0);
    });
    std::vector<int32_t> n;
    if (!ready || !still_running(session.compositor) || !parse_numbers(answer.substr(7), n) || n.size() != 4)
        return "kwin_wayland did not come up; its stderr: " + read_file(session.compositor.err_path);
    session.logical_w = n[2];
    session.logical_h = n[3];
    session.top_bar = 0;
    return std::string();
}

bool png_to_shot(const DesktopSession& session, const std::string& png, Shot& shot) {
    const std::string ppm = session.folder + "/shot.ppm";
    if (run_command({"convert", png, "-depth", "8", "ppm:" + ppm}, {}, COMMAND_DEADLINE) != 0) return false;
    return parse_ppm(read_file(ppm), shot);
}

bool gnome_screenshot(DesktopSession& session, Shot& shot) {
    const std::string png = session.folder + "/shot.png";
    std::filesystem::remove(png);
    std::string out;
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
                 out))
        return false;
    return png_to_shot(session, png, shot);
}

// One a{sv} entry with an unsigned value, as KWin describes the image it sent.
bool read_uint_entries(DBusMessageIter& array, const char* key, uint32_t& value) {
    DBusMessageIter entry;
    for (dbus_message_iter_recurse(&array, &entry); dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
        DBusMessageIter pair;
        DBusMessageIter variant;
        const char* name = nullptr;
        dbus_message_iter_recurse(&entry, &pair);
        dbus_message_iter_get_basic(&pair, &name);
        dbus_message_iter_next(&pair);
        dbus_message_iter_recurse(&pair, &variant);
        if (strcmp(name, key) != 0 || dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_UINT32) continue;
        dbus_message_iter_get_basic(&variant, &value);
        return true;
    }
    return false;
}

// ScreenShot2 writes the raw image into a pipe passed with the call, so gdbus cannot ask for it.
bool kwin_screenshot(DesktopSession& session, Shot& shot) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* const bus = dbus_connection_open_private(session.session_bus.c_str(), &error);
    if (bus == nullptr || !dbus_bus_register(bus, &error)) {
        dbus_error_free(&error);
        if (bus != nullptr) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
        return false;
    }
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    DBusMessage* const call = dbus_message_new_method_call(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea");
    DBusMessageIter args;
    DBusMessageIter options;
    DBusMessageIter entry;
    DBusMessageIter variant;
    const int32_t x = 0;
    const int32_t y = 0;
    const auto width = static_cast<uint32_t>(session.logical_w);
    const auto height = static_cast<uint32_t>(session.logical_h);
    const char* const native = "native-resolution";
    const dbus_bool_t yes = TRUE;
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &x);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &y);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &width);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &height);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &native);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &yes);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&options, &entry);
    dbus_message_iter_close_container(&args, &options);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UNIX_FD, &pipe_fds[1]);
    DBusPendingCall* pending = nullptr;
    const bool sent = dbus_connection_send_with_reply(bus, call, &pending, int(COMMAND_DEADLINE.count()));
    dbus_connection_flush(bus);
    dbus_message_unref(call);
    close(pipe_fds[1]);

    // KWin writes from a thread of its own and then closes its end. Read for as long as it
    // writes: a pause between reads would cost a second for a whole screen.
    std::string data;
    const bool drained = sent && wait_until(COMMAND_DEADLINE, [&] {
                             for (;;) {
                                 struct pollfd p = {pipe_fds[0], POLLIN, 0};
                                 if (poll(&p, 1, 100) <= 0) return false;
                                 char buffer[65536];
                                 const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
                                 if (n <= 0) return true;
                                 data.append(buffer, static_cast<size_t>(n));
                             }
                         });
    close(pipe_fds[0]);
    uint32_t w = 0;
    uint32_t h = 0;
    uint32_t stride = 0;
    if (pending != nullptr) {
        dbus_pending_call_block(pending);
        DBusMessage* const reply = dbus_pending_call_steal_reply(pending);
        DBusMessageIter results;
        if (reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_iter_init(reply, &results)) {
            read_uint_entries(results, "width", w);
            read_uint_entries(results, "height", h);
            read_uint_entries(results, "stride", stride);
        }
        if (reply != nullptr) dbus_message_unref(reply);
        dbus_pending_call_unref(pending);
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    if (!drained || w == 0 || h == 0 || stride < w * 4 || data.size() < size_t(stride) * h) return false;
    // 32 bits a pixel, blue first in memory.
    shot.width = static_cast<int32_t>(w);
    shot.height = static_cast<int32_t>(h);
    shot.pixels.resize(size_t(w) * h);
    for (uint32_t row = 0; row < h; ++row) {
        for (uint32_t column = 0; column < w; ++column) {
            const size_t at = size_t(row) * stride + size_t(column) * 4;
            shot.pixels[size_t(row) * w + column] = Rgb{
                static_cast<uint8_t>(data[at + 2]), static_cast<uint8_t>(data[at + 1]), static_cast<uint8_t>(data[at])};
        }
    }
    return true;
}

struct KeyNames {
    const char* keysym;  // for xdotool
    const char* evdev;   // for KWin's fake input
};

constexpr KeyNames KEY_NAMES[] = {
    {"Escape", "1"},
    {"1", "2"},
    {"2", "3"},
    {"3", "4"},
};

}  // namespace

std::string start_desktop_session(DesktopSession& session, const Configuration& screen) {
    session.screen = screen;
    session.folder = make_temp_folder();
    if (session.folder.empty()) return "no temporary folder";
    const Owner owner = compositor_owner();
    const std::string buses = start_buses(session, owner);
    if (!buses.empty()) return buses;
    return screen.desktop == GNOME ? start_gnome(session, owner) : start_kwin(session, owner);
}

void stop_desktop_session(DesktopSession& session) {
    stop_child(session.compositor);
    if (session.x_server.process.pid > 0) stop_x_server(session.x_server);
    stop_child(session.system_daemon);
    stop_child(session.session_daemon);
    remove_folder(session.folder);
    session.folder.clear();
}

EnvEdits desktop_client_env(const DesktopSession& session) {
    return {{"XDG_RUNTIME_DIR", session.folder},
            {"WAYLAND_DISPLAY", SOCKET_NAME},
            {"DISPLAY", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", session.session_bus}};
}

DesktopWindow desktop_window_of(DesktopSession& session, pid_t pid) {
    DesktopWindow window;
    std::string answer;
    const std::string p = std::to_string(pid);
    bool asked = false;
    if (session.screen.desktop == GNOME) {
        asked = shell_eval(session,
                           "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() == " + p +
                               ").map(w => { const f = w.get_frame_rect(); const b = w.get_buffer_rect(); "
                               "return [b.x, b.y, b.width, b.height, f.x, f.y, f.width, f.height].join(' '); })"
                               ".join(' ')",
                           answer);
    } else {
        asked = kwin_script(session,
                            "workspace.clientList().filter(c => c.pid == " + p +
                                ").forEach(c => { const b = c.bufferGeometry; const f = c.frameGeometry; "
                                "print([b.x, b.y, b.width, b.height, f.x, f.y, f.width, f.height].join(' ')); });",
                            answer);
    }
    std::vector<int32_t> n;
    if (!asked || !parse_numbers(answer, n) || n.size() != 8) return window;
    window.found = true;
    window.content = {n[0], n[1], n[2], n[3]};
    window.outline = {n[4], n[5], n[6], n[7]};
    return window;
}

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
    return kwin_script(session,
                       "workspace.clientList().filter(c => c.pid == " + p +
                           ").forEach(c => { workspace.activeClient = c; print(c.active ? 'yes' : 'no'); });",
                       answer) &&
           answer == "yes\n";
}

bool desktop_screenshot(DesktopSession& session, Shot& shot) {
    return session.screen.desktop == GNOME ? gnome_screenshot(session, shot) : kwin_screenshot(session, shot);
}

bool desktop_press(DesktopSession& session, Key key) {
    const KeyNames& names = KEY_NAMES[key];
    if (session.screen.desktop == GNOME)
        return run_command(
                   {"xdotool", "key", names.keysym}, {{"DISPLAY", session.x_server.display}}, COMMAND_DEADLINE) == 0;
    // As the compositor's own user, since KWin reads the client's binary from /proc.
    return run_command(as_owner(compositor_owner(), {session.key_client, names.evdev}),
                       desktop_client_env(session),
                       COMMAND_DEADLINE) == 0;
}
