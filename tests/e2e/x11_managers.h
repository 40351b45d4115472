// SPDX-License-Identifier: MIT
// X11 window managers besides openbox, each started on a private Xvfb (x_session.h): i3, and
// mutter as GNOME Shell runs it on X11. Each leaves a window of another workspace mapped, and
// SDL hears nothing of it but the lost focus.
#pragma once

#include <string>

#include "x_session.h"

// i3 with a configuration of its own that floats every window at the size it asks for;
// ready once it answers i3-msg.
bool start_i3(const XServer& server, Child& manager);
// Runs an i3 command (i3-msg) on the server's i3; true if i3 carried it out.
bool i3_command(const XServer& server, const std::string& command);

// mutter --x11 in a D-Bus session of its own, with two workspaces; ready once it manages
// windows (_NET_SUPPORTING_WM_CHECK) and offers the second workspace.
bool start_mutter_x11(const XServer& server, Child& manager);
