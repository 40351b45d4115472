// SPDX-License-Identifier: MIT
#include "x11_desktops.h"

#include <unistd.h>

#include <X11/Xatom.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Brings up a private X desktop for a test, reads back the scale it publishes and drives its
// window manager from outside. start_x11_desktop goes in a fixed order: X server, session folder,
// session bus, the chosen desktop's start function, and last settle, which polls until window
// manager and settings have appeared. The steps share one X11DesktopSession, from which
// session_env builds the environment of the programs started here, so folder and bus must be
// filled in before a program relies on them. Start-up failures travel as text, an empty string
// meaning success. Window actions go through i3-msg under i3 and xdotool elsewhere.
const milliseconds START_DEADLINE(30000);
// Bounds one helper command, and also the wait for a workspace switch to show on the root window.
// Programs that stay running are waited for with START_DEADLINE instead.
const milliseconds COMMAND_DEADLINE(10000);

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// Everything a desktop's programs read or write stays inside the session's folder.
EnvEdits session_env(const X11DesktopSession& session) {
    // Has to match the home folder that start_x11_desktop creates and the kwinrc path in
    // start_kwin; a change here alone would leave programs reading another configuration than the
    // one written.
    const std::string home = session.folder + "/home";
    return {{"DISPLAY", session.server.display},
            {"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_CACHE_HOME", home + "/.cache"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_RUNTIME_DIR", session.folder},
            {"DBUS_SESSION_BUS_ADDRESS", session.bus},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SESSION_MANAGER", std::nullopt},
            {"GDK_SCALE", std::nullopt},
            {"GDK_BACKEND", "x11"},
            {"QT_QPA_PLATFORM", "xcb"},
            // The window managers that can, draw without compositing: less work on a loaded machine.
            {"KWIN_COMPOSE", "N"}};
}

// Only exit status 0 counts as success, so callers cannot tell a failing command from one that did
// not finish properly. The environment is built anew on each call and therefore follows the
// session as it fills up.
bool run(const X11DesktopSession& session, const std::vector<std::string>& argv) {
    return run_command(argv, session_env(session), COMMAND_DEADLINE) == 0;
}

// The first line a command writes, run in the session.
std::string first_line_of(const X11DesktopSession& session, const std::vector<std::string>& argv) {
    Child child = start_child(argv, session_env(session), session.folder, "version");
    if (child.pid <= 0) return std::string();
    // A command that hangs is stopped after the deadline, and whatever it had written by then is
    // still searched below.
    if (!wait_for_exit(child, COMMAND_DEADLINE)) stop_child(child);
    std::istringstream text(read_file(child.out_path) + read_file(child.err_path));
    std::string line;
    while (std::getline(text, line)) {
        // Lines without a digit are skipped, so a warning printed ahead of the version does not
        // get taken for it. Standard output is searched before standard error.
        if (line.find_first_of("0123456789") != std::string::npos) return line;
    }
    return std::string();
}

// The whole number a text such as "mutter 48.1" starts its first run of digits with; 0 for none.
int32_t leading_number(const std::string& text) {
    const size_t digits = text.find_first_of("0123456789");
    int32_t number = 0;
    // The bound on number keeps the arithmetic far from overflow: at most six digits are taken, so
    // 123456789 gives 123456. With "mutter 48.1" the loop stops at the dot and gives 48. When
    // there is no digit, digits is npos and the loop never starts.
    for (size_t i = digits; i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 100000; ++i)
        number = number * 10 + (text[i] - '0');
    return number;
}

// GetNameOwner answers with an error for a name nobody holds, which makes gdbus exit with a
// failure. The bus itself is asked, so the check does not start or disturb the program behind the
// name.
bool bus_name_owned(const X11DesktopSession& session, const std::string& name) {
    return run(session,
               {"gdbus",
                "call",
                "--session",
                "--dest",
                "org.freedesktop.DBus",
                "--object-path",
                "/org/freedesktop/DBus",
                "--method",
                "org.freedesktop.DBus.GetNameOwner",
                name});
}

std::vector<unsigned char> property_bytes(Display* d, Window w, Atom property, Atom type) {
    Atom found = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    // The length is counted in units of four bytes, so LONG_MAX / 4 asks for the whole property in
    // one call without overflowing when turned into bytes.
    if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, False, type, &found, &format, &count, &after, &data) !=
        Success)
        return bytes;
    // A property of another type leaves the call successful but brings no usable data, hence the
    // check of type and format. Absent, mistyped and empty properties all come back as an empty
    // vector.
    if (found == type && format == 8 && data != nullptr) bytes.assign(data, data + count);
    // Xlib allocated the buffer, so it goes back through XFree, also when its contents were turned
    // down above.
    if (data != nullptr) XFree(data);
    return bytes;
}

// Reads a single 32-bit value from the root window. The found flag is needed because 0 is a real
// answer, for instance the first workspace in _NET_CURRENT_DESKTOP, and must not be confused with
// a missing property.
unsigned long root_cardinal(Display* d, const char* name, Atom type, bool& found) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    found = false;
    unsigned long value = 0;
    if (XGetWindowProperty(d,
                           DefaultRootWindow(d),
                           XInternAtom(d, name, False),
                           0,
                           1,
                           False,
                           type,
                           &actual,
                           &format,
                           &count,
                           &after,
                           &data) == Success &&
        actual == type && format == 32 && count == 1) {
        // Xlib hands out format 32 items as longs, eight bytes each on 64-bit Linux, so reading
        // them through a 32-bit pointer type would be wrong for anything beyond the first item.
        value = *reinterpret_cast<unsigned long*>(data);
        found = true;
    }
    if (data != nullptr) XFree(data);
    return value;
}

// The integer settings of an _XSETTINGS_SETTINGS property; false where it is cut short.
bool parse_xsettings(const std::vector<unsigned char>& p, std::map<std::string, int32_t>& ints) {
    // The fixed header takes 12 bytes: byte order and padding, a serial, and the number of
    // settings. This check is what lets the count be read below without testing the result of
    // card.
    if (p.size() < 12) return false;
    const bool msb = p[0] == 1;
    size_t at = 0;
    // Reads an unsigned number in the byte order the property declares and moves at past it; on a
    // short buffer it returns false and at stays put. The bytes 60 00 00 00 in hexadecimal, least
    // significant first, are taken from the last to the first and give 96.
    const auto card = [&](size_t bytes, uint32_t& v) {
        if (at + bytes > p.size()) return false;
        v = 0;
        for (size_t i = 0; i < bytes; ++i) v = v << 8 | p[at + (msb ? i : bytes - 1 - i)];
        at += bytes;
        return true;
    };
    // Rounds up to a multiple of four, the alignment of strings in the property: 5 becomes 8,
    // while 4 and 0 stay as they are.
    const auto pad = [](size_t n) { return (n + 3) & ~size_t{3}; };
    // Skips the byte order, its padding and the serial, which are of no interest to a reader that
    // parses the whole property each time.
    at = 8;
    uint32_t count = 0;
    card(4, count);
    for (uint32_t i = 0; i < count; ++i) {
        // Covers the type byte, the padding byte after it and the two-byte name length together,
        // so the read of length below cannot fail.
        if (at + 4 > p.size()) return false;
        const uint8_t type = p[at];
        at += 2;
        uint32_t length = 0;
        card(2, length);
        // The extra 4 is the serial of the setting's last change, which sits between the padded
        // name and the value and is skipped along with the name.
        if (at + pad(length) + 4 > p.size()) return false;
        const std::string name(reinterpret_cast<const char*>(p.data() + at), length);
        at += pad(length) + 4;
        uint32_t value = 0;
        if (type == 0) {
            // On this and later failures the settings parsed so far stay in ints, so the map
            // counts as complete only when the function returns true.
            if (!card(4, value)) return false;
            ints[name] = static_cast<int32_t>(value);
        } else if (type == 1) {
            if (!card(4, value) || at + pad(value) > p.size()) return false;
            // Strings are stepped over and not stored, but their exact padded length matters: one
            // wrong step would misread every setting that follows.
            at += pad(value);
        } else if (type == 2) {
            // A colour is four 16-bit channels. The step is not checked here; running past the end
            // is caught by the check at the top of the next round or by the final return.
            at += 8;
        } else {
            // The size of an unknown type cannot be known, so there is no way to find the next
            // setting.
            return false;
        }
    }
    return at <= p.size();
}

std::string start_bus(X11DesktopSession& session) {
    const std::string socket = session.folder + "/bus";
    session.bus_daemon = start_child({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket},
                                     session_env(session),
                                     session.folder,
                                     "session-bus");
    if (session.bus_daemon.pid <= 0) return "could not start dbus-daemon";
    // Set before the wait, and from here on session_env gives programs this address. Anything that
    // needs the bus, gsettings included, must therefore be started after start_bus.
    session.bus = "unix:path=" + socket;
    // The daemon runs in the foreground as a child and does not report readiness; the appearance
    // of its socket file stands for it.
    if (!wait_until(START_DEADLINE, [&] { return std::filesystem::exists(socket); }))
        return "the session bus did not come up: " + read_file(session.bus_daemon.err_path);
    return std::string();
}

Child start_in_session(const X11DesktopSession& session, const std::vector<std::string>& argv, const char* name) {
    return start_child(argv, session_env(session), session.folder, name);
}

// What each desktop writes to the X resources: MATE, GNOME and Cinnamon always; Xfce only for
// a text density of its own. i3 and Plasma's have the tests' xrdb.
bool daemon_writes_resources(const X11DesktopSetup& setup) {
    switch (setup.desktop) {
    case X11_MATE:
    case X11_GNOME:
    case X11_CINNAMON: return true;
    case X11_XFCE: return setup.text_dpi > 0;
    default: return false;
    }
}

// Polls in three stages: a window manager has announced itself on the root window, the expected
// settings are there, and they have stopped changing. Each of the first two may take the full
// START_DEADLINE, and only they can fail.
std::string settle(X11DesktopSession& session) {
    Display* const d = session.server.connection;
    const bool wm = wait_until(START_DEADLINE, [&] {
        bool found = false;
        root_cardinal(d, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, found);
        return found;
    });
    if (!wm) return "no window manager came up: " + read_file(session.window_manager.err_path);
    // i3 comes without a settings daemon, so with no text density asked for nothing would ever be
    // published and the wait below could only time out.
    if (session.setup.desktop == X11_I3 && session.setup.text_dpi == 0) return std::string();
    const bool published = wait_until(START_DEADLINE, [&] {
        const PublishedSettings p = published_settings(session);
        // Where the daemon also writes the resources, both places must be filled before the
        // session counts as ready; otherwise a client started now might see the new window scale
        // with no Xft.dpi.
        if (daemon_writes_resources(session.setup) && p.resource_dpi.empty()) return false;
        if (session.setup.desktop == X11_I3) return !p.resource_dpi.empty();
        return p.has_manager && p.xsettings.count("Gdk/WindowScalingFactor") == 1;
    });
    if (!published)
        return "the settings daemon published nothing (" + describe(published_settings(session)) +
               "): " + read_file(session.settings_daemon.err_path);
    // A daemon may write its settings in more than one step.
    std::string before = describe(published_settings(session));
    // At least six looks 100 ms apart are taken, so the earliest end is after about 0.6 s, and
    // only when the last two agree. After 20 looks, about 2 s, the session is accepted even if
    // values still change. The comparison sees only what describe prints.
    for (int i = 0; i < 20; ++i) {
        usleep(100 * 1000);
        const std::string now = describe(published_settings(session));
        if (now == before && i >= 5) break;
        before = now;
    }
    return std::string();
}

std::string xrdb_dpi(X11DesktopSession& session, int32_t dpi) {
    const std::string path = session.folder + "/resources";
    // Merging changes this one entry and leaves other resources on the server alone, where a plain
    // load would replace them all.
    if (!write_text(path, "Xft.dpi: " + std::to_string(dpi) + "\n") || !run(session, {"xrdb", "-merge", path}))
        return "xrdb could not set Xft.dpi";
    return std::string();
}

std::string start_i3(X11DesktopSession& session) {
    const std::string config = session.folder + "/i3.conf";
    // No bar and no borders: the window's inside is all the tests measure.
    if (!write_text(config,
                    "# i3 config file (v4)\nfont pango:monospace 8\ndefault_border none\n"
                    "default_floating_border none\nfocus_follows_mouse no\n"))
        return "could not write i3's configuration";
    if (session.setup.text_dpi > 0) {
        const std::string failed = xrdb_dpi(session, session.setup.text_dpi);
        if (!failed.empty()) return failed;
    }
    session.version = first_line_of(session, {"i3", "--version"});
    session.window_manager = start_in_session(session, {"i3", "-c", config}, "i3");
    return std::string();
}

std::string start_mate(X11DesktopSession& session) {
    const std::string scale = std::to_string(session.setup.window_scale);
    // Settings are stored before marco and the daemon start, so both begin with them. Two fixed
    // workspaces give switch_workspace a workspace 1 to go to.
    if (!run(session, {"gsettings", "set", "org.mate.interface", "window-scaling-factor", scale}) ||
        !run(session, {"gsettings", "set", "org.mate.Marco.general", "compositing-manager", "false"}) ||
        !run(session, {"gsettings", "set", "org.mate.Marco.general", "num-workspaces", "2"}))
        return "gsettings could not set MATE's settings";
    session.version = first_line_of(session, {"marco", "--version"});
    // On the PATH up to Debian 12, among the helpers from Debian 13.
    const char* const daemon = std::filesystem::exists("/usr/libexec/mate-settings-daemon")
                                   ? "/usr/libexec/mate-settings-daemon"
                                   : "mate-settings-daemon";
    session.settings_daemon = start_in_session(session, {daemon}, "mate-settings-daemon");
    session.window_manager = start_in_session(session, {"marco", "--replace"}, "marco");
    return std::string();
}

std::string start_xfce(X11DesktopSession& session) {
    // The session's configuration starts out empty, so the property has to be created, with its
    // type given, rather than merely changed.
    const auto set = [&](const char* property, int32_t value) {
        return run(session,
                   {"xfconf-query", "-c", "xsettings", "-p", property, "-n", "-t", "int", "-s", std::to_string(value)});
    };
    if (!set("/Gdk/WindowScalingFactor", session.setup.window_scale)) return "xfconf-query could not set the scale";
    if (session.setup.text_dpi > 0 && !set("/Xft/DPI", session.setup.text_dpi))
        return "xfconf-query could not set /Xft/DPI";
    session.version = first_line_of(session, {"xfwm4", "--version"});
    session.settings_daemon = start_in_session(session, {"xfsettingsd", "--replace"}, "xfsettingsd");
    session.window_manager = start_in_session(session, {"xfwm4", "--replace", "--compositor=off"}, "xfwm4");
    return std::string();
}

std::string start_gnome(X11DesktopSession& session) {
    // The key holds an unsigned number, and gsettings takes the value in GVariant text form: a
    // scale of 2 is passed as "uint32 2".
    const std::string scale = "uint32 " + std::to_string(session.setup.window_scale);
    if (!run(session, {"gsettings", "set", "org.gnome.desktop.interface", "scaling-factor", scale}) ||
        !run(session, {"gsettings", "set", "org.gnome.mutter", "dynamic-workspaces", "false"}) ||
        !run(session, {"gsettings", "set", "org.gnome.desktop.wm.preferences", "num-workspaces", "2"}))
        return "gsettings could not set GNOME's settings";
    session.version = first_line_of(session, {"mutter", "--version"});
    session.window_manager = start_in_session(session, {"mutter", "--x11", "--replace", "--sm-disable"}, "mutter");
    // gsd-xsettings takes its window scale from mutter over the bus and publishes 1 while mutter's
    // name is not there yet, correcting it only when the name comes; a GNOME session starts it
    // once the shell is up. From 47, mutter serves the scale for X11 clients under a name of its own.
    const std::string name =
        leading_number(session.version) >= 47 ? "org.gnome.Mutter.X11" : "org.gnome.Mutter.DisplayConfig";
    // The order matters here: unlike under MATE and Xfce, the window manager must be up and on the
    // bus before the settings daemon starts. A version of 46.2 waits for the DisplayConfig name
    // and 48.1 for the X11 one; an unreadable version counts as 0 and takes the older name.
    if (!wait_until(START_DEADLINE, [&] { return bus_name_owned(session, name); }))
        return "mutter never took " + name + " on the session bus: " + read_file(session.window_manager.err_path);
    session.settings_daemon = start_in_session(session, {"/usr/libexec/gsd-xsettings"}, "gsd-xsettings");
    return std::string();
}

std::string start_cinnamon(X11DesktopSession& session) {
    const std::string scale = "uint32 " + std::to_string(session.setup.window_scale);
    if (!run(session, {"gsettings", "set", "org.cinnamon.desktop.interface", "scaling-factor", scale}))
        return "gsettings could not set Cinnamon's scale";
    session.version = first_line_of(session, {"muffin", "--version"});
    // No bus name is awaited between the two starts; settle later checks that the scaling setting
    // and the resource have both arrived.
    session.window_manager = start_in_session(session, {"muffin", "--replace"}, "muffin");
    session.settings_daemon = start_in_session(session, {"csd-xsettings"}, "csd-xsettings");
    return std::string();
}

// Plasma publishes its scale for X11 clients in two places, as its settings module writes
// them: Xft.dpi in the resources (96 times the scale) and, through kde-gtk-config's
// xsettingsd, the whole window scale for GTK.
std::string start_kwin(X11DesktopSession& session) {
    // A text density of its own replaces the value derived from the scale: scale 2 without one
    // gives 192, while scale 2 with 120 gives 120.
    const int32_t dpi = session.setup.text_dpi > 0 ? session.setup.text_dpi : 96 * session.setup.window_scale;
    std::string failed = xrdb_dpi(session, dpi);
    if (!failed.empty()) return failed;
    const std::string config = session.folder + "/xsettingsd.conf";
    const std::string kwinrc = session.folder + "/home/.config/kwinrc";
    std::filesystem::create_directories(session.folder + "/home/.config");
    // Both files must exist before their programs start, since xsettingsd and kwin_x11 read them
    // on starting. The second gives kwin the two workspaces that the other desktops get through
    // gsettings.
    if (!write_text(config, "Gdk/WindowScalingFactor " + std::to_string(session.setup.window_scale) + "\n") ||
        !write_text(kwinrc, "[Desktops]\nNumber=2\nRows=1\n"))
        return "could not write Plasma's settings";
    session.version = first_line_of(session, {"kwin_x11", "--version"});
    session.settings_daemon = start_in_session(session, {"xsettingsd", "--config", config}, "xsettingsd");
    session.window_manager = start_in_session(session, {"kwin_x11", "--replace"}, "kwin_x11");
    return std::string();
}

}  // namespace

const char* x11_desktop_name(const X11Desktop desktop) {
    switch (desktop) {
    case X11_I3: return "i3";
    case X11_MATE: return "MATE";
    case X11_XFCE: return "Xfce";
    case X11_GNOME: return "GNOME (mutter, X11)";
    case X11_KWIN: return "kwin_x11";
    case X11_CINNAMON: return "Cinnamon";
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return "?";
}

// An early return stops nothing: the server, the folder and the programs started so far remain in
// session, where stop_x11_desktop finds them. The caller should therefore stop the session after a
// failure as well.
std::string start_x11_desktop(X11DesktopSession& session, const X11DesktopSetup& setup, const std::string& screen) {
    session.setup = setup;
    std::vector<std::string> options;
    // With a server_dpi of 96 Xvfb gets "-dpi 96"; with 0 the list stays empty.
    if (setup.server_dpi > 0) options = {"-dpi", std::to_string(setup.server_dpi)};
    if (!start_x_server(session.server, screen, options)) return "Xvfb did not start";
    session.folder = make_temp_folder();
    if (session.folder.empty()) return "no folder for the session";
    std::filesystem::create_directories(session.folder + "/home/.config");
    std::string failed = start_bus(session);
    if (!failed.empty()) return failed;
    switch (setup.desktop) {
    case X11_I3: failed = start_i3(session); break;
    case X11_MATE: failed = start_mate(session); break;
    case X11_XFCE: failed = start_xfce(session); break;
    case X11_GNOME: failed = start_gnome(session); break;
    case X11_KWIN: failed = start_kwin(session); break;
    case X11_CINNAMON: failed = start_cinnamon(session); break;
    }
    if (!failed.empty()) return failed;
    // Checked once here for all desktops. A settings daemon that failed to start is not noticed
    // until settle runs out of time waiting for its settings.
    if (session.window_manager.pid <= 0) return "the window manager did not start";
    return settle(session);
}

// Programs go before what they are connected to: the window manager and settings daemon first,
// then the bus, then the X server. The folder goes last because it holds the home and the bus
// socket they were using. Clearing its name keeps a second call from removing it again.
void stop_x11_desktop(X11DesktopSession& session) {
    stop_child(session.window_manager);
    stop_child(session.settings_daemon);
    stop_child(session.bus_daemon);
    stop_x_server(session.server);
    if (!session.folder.empty()) remove_folder(session.folder);
    session.folder.clear();
}

EnvEdits x11_desktop_env(const X11DesktopSession& session) { return session_env(session); }

PublishedSettings published_settings(const X11DesktopSession& session) {
    Display* const d = session.server.connection;
    PublishedSettings published;
    // A round trip to the server, so that requests still queued on this connection are dealt with
    // before the properties are read.
    XSync(d, False);
    const std::vector<unsigned char> resources =
        property_bytes(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING);
    std::istringstream lines(std::string(resources.begin(), resources.end()));
    std::string line;
    const std::string name = "Xft.dpi:";
    while (std::getline(lines, line)) {
        // The comparison is anchored at the start of the line and includes the colon, so longer
        // resource names do not match. If several lines match, the last one wins.
        if (line.compare(0, name.size(), name) != 0) continue;
        const size_t value = line.find_first_not_of(" \t", name.size());
        published.resource_dpi = value == std::string::npos ? std::string() : line.substr(value);
    }
    // The settings manager is whoever owns this selection, and the settings are a property on the
    // owner's window. The suffix S0 stands for screen 0.
    const Window manager = XGetSelectionOwner(d, XInternAtom(d, "_XSETTINGS_S0", False));
    if (manager != None) {
        const Atom settings = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
        // has_manager means more than an owner being there: it is true only if the property could
        // also be parsed to its end.
        published.has_manager = parse_xsettings(property_bytes(d, manager, settings, settings), published.xsettings);
    }
    return published;
}

// Serves failure messages and also settle, which compares two of these texts to see whether
// anything changed. A setting left out here is thus not watched for changes.
std::string describe(const PublishedSettings& published) {
    std::ostringstream text;
    text << "Xft.dpi " << (published.resource_dpi.empty() ? "none" : published.resource_dpi);
    if (!published.has_manager) return text.str() + ", no XSETTINGS";
    for (const char* name : {"Gdk/WindowScalingFactor", "Xft/DPI", "Gdk/UnscaledDPI"}) {
        const auto found = published.xsettings.find(name);
        if (found == published.xsettings.end()) continue;
        text << ", " << name << " " << found->second;
        // The two DPI settings are given in 1024ths of a dot per inch, so 98304 is printed with
        // (96) after it.
        if (std::string(name) != "Gdk/WindowScalingFactor") text << " (" << found->second / 1024.0 << ")";
    }
    return text.str();
}

// i3-msg gets the window through a criterion on its id; xdotool's --sync waits until the window
// has really become active before it exits.
bool focus_window(X11DesktopSession& session, const Window window) {
    if (session.setup.desktop == X11_I3) return run(session, {"i3-msg", "[id=" + std::to_string(window) + "] focus"});
    return run(session, {"xdotool", "windowactivate", "--sync", std::to_string(window)});
}

bool minimise_window(X11DesktopSession& session, const Window window) {
    // i3 has no such state.
    if (session.setup.desktop == X11_I3) return false;
    return run(session, {"xdotool", "windowminimize", "--sync", std::to_string(window)});
}

bool switch_workspace(X11DesktopSession& session, const int32_t workspace) {
    // i3's workspaces are named from 1 here, while xdotool counts from 0: workspace 1 becomes
    // "workspace number 2" for i3 and "1" for xdotool.
    const bool asked = session.setup.desktop == X11_I3
                           ? run(session, {"i3-msg", "workspace number " + std::to_string(workspace + 1)})
                           : run(session, {"xdotool", "set_desktop", std::to_string(workspace)});
    // A command that succeeded has only made the request, so the root window is watched until it
    // names the wanted workspace.
    return asked && wait_until(COMMAND_DEADLINE, [&] {
               bool found = false;
               const unsigned long now =
                   root_cardinal(session.server.connection, "_NET_CURRENT_DESKTOP", XA_CARDINAL, found);
               return found && now == static_cast<unsigned long>(workspace);
           });
}

bool move_to_scratchpad(X11DesktopSession& session, const Window window) {
    // On other desktops the first condition fails and no command is run, so the result is false at
    // once.
    return session.setup.desktop == X11_I3 &&
           run(session, {"i3-msg", "[id=" + std::to_string(window) + "] move scratchpad"});
}

bool show_from_scratchpad(X11DesktopSession& session, const Window window) {
    // In i3 this command is a toggle: used on a scratchpad window already in view, it hides it
    // again. Call it only after move_to_scratchpad.
    return session.setup.desktop == X11_I3 &&
           run(session, {"i3-msg", "[id=" + std::to_string(window) + "] scratchpad show"});
}

bool tile_window(X11DesktopSession& session, const Window window) {
    return session.setup.desktop == X11_I3 &&
           run(session, {"i3-msg", "[id=" + std::to_string(window) + "] floating disable"});
}

Window open_other_window(X11DesktopSession& session) {
    // The window belongs to the test's own connection to the server, so there is no child process
    // to stop for it.
    return open_managed_window(session.server.connection, COMMAND_DEADLINE);
}
