// SPDX-License-Identifier: MIT
// A private headless sway for the end-to-end tests: its own runtime folder and
// sockets, a keyboard that outlives every game, screenshots with grim and keys
// with wtype. Child processes and Shot come from the X harness.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "x_session.h"

// The headless output: 3200 x 2000 pixels at scale 2, so 1600 x 1000 in window units.
constexpr int32_t OUTPUT_SCALE = 2;
constexpr int32_t OUTPUT_W = 1600;
constexpr int32_t OUTPUT_H = 1000;

struct WaylandSession {
    std::string folder;      // XDG_RUNTIME_DIR of everyone in the session
    std::string display;     // WAYLAND_DISPLAY, a socket name inside the folder
    std::string ipc_socket;  // SWAYSOCK
    Child compositor;
    Child keyboard;  // a wtype that stays alive, so the seat always has a keymap
};

// The second headless output of a session that asks for two: beside the first, at scale 1.
constexpr int32_t SECOND_OUTPUT_W = 1920;
constexpr int32_t SECOND_OUTPUT_H = 1200;

// window_rule is one line of sway configuration, such as a for_window rule; outputs, 1 or 2.
// Returns an empty string once the outputs and the keyboard are up, else what failed. Inside a
// host session, sway's outputs are windows of the host's, WL-1 and WL-2 in place of HEADLESS-1
// and HEADLESS-2, and the host's closing one unplugs it as a screen's cable does: with no leave
// from sway 1.7 to 1.9 to the windows on it (the host must float them at their own size).
std::string start_wayland_session(WaylandSession& session, const std::string& window_rule, int32_t outputs = 1,
                                  const WaylandSession* host = nullptr);
// The host's rule for a session inside it.
extern const char* const NESTED_OUTPUTS_RULE;
void stop_wayland_session(WaylandSession& session);

bool still_running(Child& child);

// Compositors refuse to run as root, so a root test hands them to nobody; the game and
// the tools stay with the test, and root reaches nobody's sockets all the same.
struct Owner {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};
Owner compositor_owner();

// A binary PPM (P6, largest value 255) read into a shot.
bool parse_ppm(const std::string& data, Shot& shot);

// What a client needs to reach the session's compositor.
EnvEdits wayland_client_env(const WaylandSession& session);

// The content area of a client's window, in the compositor's layout units.
struct SwayWindow {
    bool found = false;
    bool floating = false;
    bool focused = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

SwayWindow sway_window_of(const WaylandSession& session, pid_t pid);
bool sway_command(const WaylandSession& session, const std::string& command);
// The window's area as grim sees it, in output pixels.
bool wayland_screenshot(const WaylandSession& session, const SwayWindow& window, Shot& shot);
// One key pressed and released, by a wtype of its own; keysym names as xkb spells them.
bool wayland_press(const WaylandSession& session, const char* key);
