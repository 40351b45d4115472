// SPDX-License-Identifier: MIT
#include "x11_managers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fstream>

namespace {

// Starts i3 or mutter on an X server that is already running, and drives i3 through its
// command-line client. Each starter hands the new process to the caller's Child and then polls
// until the manager responds. A false result can therefore still leave a process in that Child for
// the caller to stop.
const milliseconds READY_DEADLINE(15000);
const milliseconds COMMAND_DEADLINE(5000);

bool has_property(Display* d, const char* name) {
    const Atom atom = XInternAtom(d, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // One 32-bit unit is enough to prove presence. A missing property also returns Success, with
    // type None, so the status alone would not tell.
    const int status = XGetWindowProperty(
        d, DefaultRootWindow(d), atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type != None && count > 0;
}

}  // namespace

bool start_i3(const XServer& server, Child& manager) {
    const std::string config = server.folder + "/i3.config";
    std::ofstream(config) << "for_window [class=\".*\"] floating enable\nfocus_follows_mouse no\n";
    manager = start_child({"i3", "-c", config}, {{"DISPLAY", server.display}}, server.folder, "i3");
    if (manager.pid <= 0) return false;
    return wait_until(READY_DEADLINE, [&] {
        // Each attempt is a whole i3-msg process with its own five-second limit.
        return run_command({"i3-msg", "-t", "get_version"}, {{"DISPLAY", server.display}}, COMMAND_DEADLINE) == 0;
    });
}

bool i3_command(const XServer& server, const std::string& command) {
    // i3-msg fails when i3 reports the command failed.
    return run_command({"i3-msg", command}, {{"DISPLAY", server.display}}, COMMAND_DEADLINE) == 0;
}

bool start_mutter_x11(const XServer& server, Child& manager) {
    // The Child's pid is that of dbus-run-session, the only process stop_child signals. The
    // parent-death signal makes mutter end with it instead of living on.
    manager = start_child(
        {"dbus-run-session", "--", "setpriv", "--pdeathsig", "TERM", "mutter", "--x11", "--replace", "--sm-disable"},
        {{"DISPLAY", server.display}, {"WAYLAND_DISPLAY", std::nullopt}, {"XDG_CONFIG_HOME", server.folder}},
        server.folder,
        "mutter");
    if (manager.pid <= 0) return false;
    const bool managing = wait_until(READY_DEADLINE, [&] {
        XSync(server.connection, False);
        return has_property(server.connection, "_NET_SUPPORTING_WM_CHECK");
    });
    if (!managing) return false;
    // Workspaces are dynamic in GNOME's settings, a second one only once a window is on it.
    return run_command({"xdotool", "set_num_desktops", "2"}, {{"DISPLAY", server.display}}, COMMAND_DEADLINE) == 0;
}
