// SPDX-License-Identifier: MIT
// A private GNOME Shell or KWin for the end-to-end tests, each with its own
// session and system buses, runtime folder and Wayland socket, run by nobody
// when the tests run as root. Geometry, screenshots and keys go through what
// each desktop itself offers. Child processes and Shot come from the X harness.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "wayland_session.h"
#include "x_session.h"

enum Desktop : uint8_t { GNOME, KWIN };

struct Configuration {
    Desktop desktop;
    int32_t width;   // in output pixels
    int32_t height;  // in output pixels
    double scale;
    // A second monitor of the same pixels right of the first, at this scale; none at 0.
    double second_scale = 0;
};

struct DesktopSession {
    Configuration screen{};
    std::string folder;   // XDG_RUNTIME_DIR and HOME of everyone in the session
    std::string display;  // WAYLAND_DISPLAY, a socket name inside the folder
    std::string session_bus;
    Child session_daemon;
    Child system_daemon;
    XServer x_server;  // GNOME only: the X server its nested backend draws into
    Child compositor;
    // KWin only: the fake-input key client, copied into the folder so that the compositor's
    // user can run it from a checkout it may not enter.
    std::string key_client;
    int32_t script_count = 0;
    // In the compositor's logical units: the screen and the top edge that windows must stay below.
    int32_t logical_w = 0;
    int32_t logical_h = 0;
    int32_t top_bar = 0;
};

// One case of a desktop suite: its name in the test's, and the screen its desktop starts with.
struct DesktopCase {
    const char* name;
    Configuration screen;
};

inline void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

// Returns an empty string once the compositor shows its output at the asked scale, else what failed.
std::string start_desktop_session(DesktopSession& session, const Configuration& screen);
void stop_desktop_session(DesktopSession& session);

// What a client needs to reach the session's compositor.
EnvEdits desktop_client_env(const DesktopSession& session);

// A client's window in the compositor's logical units: the content (the client's own
// surface) and the decorated outline around it (title bar and borders included).
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct DesktopWindow {
    bool found = false;
    Rect content;
    Rect outline;
    // Frames of the window the desktop has taken since it was first asked of it; -1 where the
    // desktop does not tell. A window is where the desktop put it only once the client has
    // drawn after the move: until then mutter shows a new window where it was mapped.
    int32_t frames = -1;
};

DesktopWindow desktop_window_of(DesktopSession& session, pid_t pid);
// A client of the session's compositor on SDL's Wayland driver, ended with the test's process.
Child start_desktop_client(const DesktopSession& session, const std::vector<std::string>& argv, const char* name);
// The last part of what the client wrote to its stderr.
std::string stderr_end(const Child& client);
// Empty once the client's window is shown with a size and has the keyboard focus, else what
// failed and the end of the client's stderr; `window` is the window as last read.
std::string desktop_client_shown(DesktopSession& session, Child& client, DesktopWindow& window);
// Gives the window the keyboard focus, as a click on it would; true once it has it.
bool desktop_focus(DesktopSession& session, pid_t pid);
// The whole output, in output pixels.
bool desktop_screenshot(DesktopSession& session, Shot& shot);
// The first notice of the desktop's own that it has shown over the screen since the session was
// ready, "TITLE: BODY", or empty; false where the desktop could not be asked.
bool desktop_notice(const DesktopSession& session, std::string& notice);

enum Key : uint8_t { KEY_ESCAPE, KEY_1, KEY_2, KEY_3, KEY_N, KEY_P };
// One key pressed and released on the seat, as a keyboard would.
bool desktop_press(DesktopSession& session, Key key);

// Minimises the window (true) or restores and activates it (false); true once the desktop did.
bool desktop_minimise(DesktopSession& session, pid_t pid, bool minimised);
// Shows the workspace of that index, from 0, making a second one where there is only one.
bool desktop_workspace(DesktopSession& session, int32_t index);

// ---- Taking the window out of its own size: maximise and half-screen tiles ----

enum Placing : uint8_t { PLACE_MAXIMISED, PLACE_LEFT_HALF, PLACE_RIGHT_HALF };
// Places the focused window (true) or gives it back its own size (false), as the player asks for
// it: GNOME's keys (Super with Up, Left, Right; Super+Down back), KWin's shortcut actions, each of
// which toggles. False where the desktop could not be asked, not where it refused.
bool desktop_place(DesktopSession& session, Placing placing, bool placed);
// Whether the desktop lets the player resize the window (its edges, maximise, tiles); false also
// where the desktop could not be asked.
bool desktop_lets_resize(DesktopSession& session, pid_t pid, bool& resizable);
// The area windows may take, in logical units: the output less the desktop's panels.
bool desktop_work_area(DesktopSession& session, Rect& area);

// ---- Two monitors (Configuration's second_scale) ----
struct DesktopMonitor {
    Rect area;  // in the compositor's logical units
    Rect work;  // where windows go: the area less the top bar
    double scale = 1;
};
bool desktop_monitors(DesktopSession& session, std::vector<DesktopMonitor>& monitors);
// Puts the window's decorated outline's top-left corner there, as a drag would.
bool desktop_move(DesktopSession& session, pid_t pid, int32_t x, int32_t y);
// The size of the buffer the compositor shows for the window, in pixels; GNOME Shell only.
bool desktop_buffer_size(DesktopSession& session, pid_t pid, int32_t& width, int32_t& height);
// Takes the second monitor out (false) or puts it back at its scale (true) through the
// desktop's own display configuration, as its display settings do.
bool desktop_second_monitor(DesktopSession& session, bool on);
// KWin only: the second monitor's own window on the X server it draws into, in its pixels.
bool desktop_second_monitor_shot(DesktopSession& session, Shot& shot);
