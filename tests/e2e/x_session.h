// SPDX-License-Identifier: MIT
// What the end-to-end tests need around the real game: child processes with
// captured output, a private Xvfb, and the game's window as an X client sees it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls until the condition holds or the deadline passes; returns the last answer.
template <typename Condition>
bool wait_until(milliseconds deadline, Condition condition) {
    const Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= end) return false;
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// A child process whose standard output and error go to files in a private folder.
struct Child {
    pid_t pid = -1;
    int status = 0;
    bool exited = false;
    std::string out_path;
    std::string err_path;
};

// Environment edits: a name with a value sets it, a name with no value removes it.
using EnvEdits = std::vector<std::pair<std::string, std::optional<std::string>>>;

Child start_child(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder,
                  const std::string& name);
bool wait_for_exit(Child& child, milliseconds deadline);
int exit_status(const Child& child);  // -1 unless it exited normally
void stop_child(Child& child);
std::string read_file(const std::string& path);

// How a child's standard streams are set up, as launchers and shells may leave them.
enum StreamSetup : uint8_t {
    STREAM_FILE,       // /dev/null for standard input, the child's file for output and error
    STREAM_CLOSED,     // not open at all
    STREAM_DEAD_PIPE,  // the write end of a pipe whose read end is already closed
};

struct StandardStreams {
    StreamSetup in = STREAM_FILE;
    StreamSetup out = STREAM_FILE;
    StreamSetup err = STREAM_FILE;
};

// As start_child, with the streams set up as asked and SIGPIPE, SIGINT and SIGTERM at their
// default actions whatever the test process does with them.
Child start_child_with_streams(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder,
                               const std::string& name, const StandardStreams& streams);

// Runs a short command to its end, within the deadline; returns its exit status or -1.
int run_command(const std::vector<std::string>& argv, const EnvEdits& edits, milliseconds deadline);

std::string make_temp_folder();
void remove_folder(const std::string& folder);

// Xvfb on a display it picks itself, so parallel runs never collide.
struct XServer {
    Child process;
    std::string display;  // ":N"
    Display* connection = nullptr;
    std::string folder;
};

// A display name of the form ":N" that no X server on this machine serves.
std::string unserved_display();

// screen is Xvfb's WIDTHxHEIGHTxDEPTH; options go to Xvfb as they are (-dpi 100, say).
bool start_x_server(XServer& server, const std::string& screen = "1280x1024x24",
                    const std::vector<std::string>& options = {});
// A monitor of an X server of several, side by side from the left, tops aligned.
struct Monitor {
    int32_t width;
    int32_t height;
};
// Xorg on its dummy video driver, one output per monitor in one screen: SDL sees each as a
// display of its own, where Xvfb has one output whatever RandR monitors it is given. Root only:
// Xorg reads a configuration of the caller's own for root alone. Stopped as any X server.
bool start_x_server_of_monitors(XServer& server, const std::vector<Monitor>& monitors);
void stop_x_server(XServer& server);

// Openbox on the server, ready once it handles every window that is mapped from then on.
bool start_window_manager(const XServer& server, Child& manager);

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A colour as the scanline overlay dims it (215 / 255).
Rgb dimmed(Rgb c);
// c is want, or want under a scanline (to the blend's rounding): a pixel drawn 1:1 or at a
// whole-number scale shows one or the other, by the frame's phase.
bool lit_or_dimmed(Rgb c, Rgb want);
// Where the frame is scaled smoothly, a one-pixel line shows as a blend of its colour and its
// neighbours': true if c is nearer to want, lit or dimmed, than to any colour of others.
bool nearest_is(Rgb c, Rgb want, std::initializer_list<Rgb> others);
// How far c has come from `from` toward `to`: 0 at from, 1 at to, per-channel sums.
double share_toward(Rgb c, Rgb from, Rgb to);

struct Shot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The last few shots the screenshot calls of the harnesses took, for a failed check to save:
// kept only in a test binary that saves them.
struct KeptShot {
    Shot shot;
    std::string source;  // the tool that took it
    int32_t number;      // counted from the last restart
};
// Keeps shots from now on, afresh and numbered from 1.
void restart_kept_shots();
void keep_shot(const Shot& shot, const char* source);
// Oldest first; the next call returns only the shots taken since.
std::vector<KeptShot> take_kept_shots();
// A PNG of the shot, through a PPM beside it; false where it could not be written.
bool save_png(const Shot& shot, const std::string& path);

// The viewable top-level window whose _NET_WM_PID is pid, or 0.
Window find_window_of(Display* d, pid_t pid);
// The same through the window manager's list of the windows it manages, which
// it has reparented into frames of its own.
Window find_managed_window_of(Display* d, pid_t pid);
// A plain window of the test's own, mapped, once the window manager manages it within the
// deadline; 0 (and no window) otherwise. It gives the focus somewhere else to go.
Window open_managed_window(Display* d, milliseconds deadline);
// SDL may replace its first window with one made for OpenGL before it draws anything:
// true once the window shows the header band that every frame of the game starts with.
bool shows_the_game(Display* d, Window w);
bool window_size(Display* d, Window w, int32_t& width, int32_t& height);
// Where the window's inside begins on the screen.
bool window_origin(Display* d, Window w, int32_t& x, int32_t& y);

// What the window manager draws around a window, from _NET_FRAME_EXTENTS.
struct FrameExtents {
    int32_t left, right, top, bottom;
};
bool frame_extents(Display* d, Window w, FrameExtents& extents);
// A round trip through the window manager: true once it has answered a request sent now, and
// so has handled everything before it and sent its clients what that made it send.
bool window_manager_caught_up(Display* d, milliseconds deadline);
std::optional<std::string> utf8_property(Display* d, Window w, const char* name);
bool screenshot(Display* d, Window w, Shot& shot);
// Only the window's width x height pixels from (left, top): quick enough to take between two
// frames. Not kept for a failure's shots.
bool screenshot_of_part(Display* d, Window w, int32_t left, int32_t top, int32_t width, int32_t height, Shot& shot);
void ask_window_to_close(Display* d, Window w);
