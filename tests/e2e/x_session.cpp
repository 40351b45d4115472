// SPDX-License-Identifier: MIT
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

// Runs programs as child processes and builds X11 test sessions from them: a server, a window
// manager, and the queries, screenshots and colour checks made through one Xlib connection. Every
// child goes through spawn_with, and waiting is done by polling a condition up to a deadline. A
// server's folder holds its logs and configuration, so stop_x_server must come last, after the
// other children are stopped. The X error handler and the list of kept shots are shared by the
// whole process.
extern char** environ;

// Inherited variables that an edit names are dropped first, then the edits that carry a value are
// appended, so no edited name keeps its old value. An edit with nullopt only removes. Names are
// compared whole up to the equals sign: an edit of DISPLAY leaves WAYLAND_DISPLAY alone.
static std::vector<std::string> edited_environment(const EnvEdits& edits) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool edited = false;
        for (const auto& edit : edits) edited = edited || edit.first == name;
        if (!edited) env.push_back(text);
    }
    for (const auto& edit : edits) {
        if (edit.second) env.push_back(edit.first + "=" + *edit.second);
    }
    return env;
}

// The pointers borrow the strings' own buffers, so the vector passed in must outlive the result
// and stay unchanged. The closing null is how posix_spawnp finds the end of the list.
static std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// The program on PATH with the edited environment; -1 if it could not be started.
static pid_t spawn_with(const std::vector<std::string>& argv, const EnvEdits& edits,
                        const posix_spawn_file_actions_t& actions, const posix_spawnattr_t* attributes) {
    // Copies, because posix_spawnp takes pointers to non-const characters.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = edited_environment(edits);
    std::vector<char*> arg_ptrs = pointers(args);
    std::vector<char*> env_ptrs = pointers(env);
    pid_t pid = -1;
    // The program is looked up on this process's PATH; an edited PATH reaches only the child.
    // Failure comes back as an error number and leaves pid unspecified, hence the reset to -1.
    if (posix_spawnp(&pid, arg_ptrs[0], &actions, attributes, arg_ptrs.data(), env_ptrs.data()) != 0) pid = -1;
    return pid;
}

// The file actions run in the child, in the order they are added, before the program starts. A
// negative close_fd means there is no extra descriptor to close.
static pid_t spawn(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& out_path,
                   const std::string& err_path, int close_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);

    const pid_t pid = spawn_with(argv, edits, actions, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The output paths are filled in even when the start fails. Two children with the same name in one
// folder would truncate each other's files.
static Child start_child_closing(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder,
                                 const std::string& name, int close_fd) {
    Child child;
    child.out_path = folder + "/" + name + ".out";
    child.err_path = folder + "/" + name + ".err";
    child.pid = spawn(argv, edits, child.out_path, child.err_path, close_fd);
    return child;
}

Child start_child(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder,
                  const std::string& name) {
    return start_child_closing(argv, edits, folder, name, -1);
}

static void set_up_stream(posix_spawn_file_actions_t& actions, int fd, StreamSetup setup, const std::string& path,
                          int dead_pipe) {
    // A closed stream leaves its descriptor number free, so the next file the program opens may
    // take it. That differs from a stream on /dev/null.
    if (setup == STREAM_CLOSED) {
        posix_spawn_file_actions_addclose(&actions, fd);
    } else if (setup == STREAM_DEAD_PIPE) {
        // The duplicate does not carry the close-on-exec flag of the pipe's original descriptor,
        // so it survives into the program while the original does not.
        posix_spawn_file_actions_adddup2(&actions, dead_pipe, fd);
    } else if (fd == 0) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
}

// The signals a game relies on are put back to their defaults: a test runner started in the
// background, or one that ignores SIGPIPE, would otherwise pass its own choice on.
static void default_signals(posix_spawnattr_t& attributes) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The two signal sets have no effect unless these flags are set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

Child start_child_with_streams(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder,
                               const std::string& name, const StandardStreams& streams) {
    Child child;
    child.out_path = folder + "/" + name + ".out";
    child.err_path = folder + "/" + name + ".err";
    // The reader is closed before the child starts, so its first write finds no one.
    int dead_pipe[2] = {-1, -1};
    if (pipe2(dead_pipe, O_CLOEXEC) != 0) return child;
    // With no reader left, a write by the child raises SIGPIPE or, if that is ignored, fails with
    // EPIPE.
    close(dead_pipe[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    set_up_stream(actions, 0, streams.in, "", dead_pipe[1]);
    set_up_stream(actions, 1, streams.out, child.out_path, dead_pipe[1]);
    set_up_stream(actions, 2, streams.err, child.err_path, dead_pipe[1]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    default_signals(attributes);

    child.pid = spawn_with(argv, edits, actions, &attributes);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own duplicates by now, so the parent's end can go.
    close(dead_pipe[1]);
    return child;
}

// Reaps the child at most once and records its status. Later calls see the exited flag and succeed
// without asking waitpid about a pid that is gone and may belong to another process.
bool wait_for_exit(Child& child, milliseconds deadline) {
    if (child.pid <= 0) return false;
    return wait_until(deadline, [&] {
        if (child.exited) return true;
        int status = 0;
        // WNOHANG gives 0 while the child still runs, which means poll again.
        if (waitpid(child.pid, &status, WNOHANG) != child.pid) return false;
        child.status = status;
        child.exited = true;
        return true;
    });
}

// Gives -1 both for a child not yet reaped and for one ended by a signal: a program that returns 3
// gives 3, one killed by SIGKILL gives -1.
int exit_status(const Child& child) {
    if (!child.exited || !WIFEXITED(child.status)) return -1;
    return WEXITSTATUS(child.status);
}

void stop_child(Child& child) {
    // This guard matters beyond saving time: kill with pid -1 would signal every process the user
    // may signal, and a reaped pid may have been reused.
    if (child.pid <= 0 || child.exited) return;
    kill(child.pid, SIGTERM);
    if (wait_for_exit(child, milliseconds(3000))) return;
    // SIGKILL cannot be caught, so the second wait is mainly there to reap the child.
    kill(child.pid, SIGKILL);
    wait_for_exit(child, milliseconds(3000));
}

// A file that cannot be opened reads as an empty string, which lets failure messages include a log
// without checking that it exists.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the program's exit code, or -1 if it did not start, ran past the deadline or died by a
// signal. Its output goes to a temporary folder that is deleted before returning, so only the code
// is left to the caller.
int run_command(const std::vector<std::string>& argv, const EnvEdits& edits, milliseconds deadline) {
    const std::string folder = make_temp_folder();
    Child child = start_child(argv, edits, folder, "command");
    const bool ended = wait_for_exit(child, deadline);
    if (!ended) stop_child(child);
    remove_folder(folder);
    return ended ? exit_status(child) : -1;
}

std::string make_temp_folder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a modifiable
    // string and becomes the result.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarantile-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    return pattern;
}

void remove_folder(const std::string& folder) {
    // An empty name is what make_temp_folder returns on failure. Errors in the removal are
    // dropped, so a cleanup carries on.
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Both the socket and the lock file are absent: nothing listens there, and no server is starting.
std::string unserved_display() {
    for (int32_t number = 600; number < 1000; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) && !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
    return ":999";
}

// A window that vanishes between two requests must not end the test process.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The server writes its display number to the descriptor once it accepts clients.
static bool start_server_process(XServer& server, const std::string& program, const std::vector<std::string>& options,
                                 const char* name) {
    int ready[2];
    // The pipe is made without close-on-exec because the server must inherit the write end under
    // the very number given to -displayfd.
    if (pipe(ready) != 0) return false;
    std::vector<std::string> argv = {program, "-displayfd", std::to_string(ready[1])};
    argv.insert(argv.end(), options.begin(), options.end());
    server.process = start_child_closing(argv, {}, server.folder, name, ready[0]);
    // The server must hold the only write end. If it dies before announcing itself, the read then
    // meets the end of the pipe instead of waiting out the deadline.
    close(ready[1]);
    std::string number;
    const bool announced = server.process.pid > 0 && wait_until(milliseconds(10000), [&] {
                               struct pollfd p = {ready[0], POLLIN, 0};
                               // A zero timeout keeps poll from blocking, so the deadline stays
                               // with wait_until. Each pass takes one character: "99" and a
                               // newline need three passes and give display ":99".
                               if (poll(&p, 1, 0) <= 0) return false;
                               char c = 0;
                               // End of pipe stops the wait too. If no digit came before it, the
                               // check for an empty number below turns that into a failure.
                               if (read(ready[0], &c, 1) != 1) return true;
                               if (c == '\n') return true;
                               number += c;
                               return false;
                           });
    close(ready[0]);
    if (!announced || number.empty()) return false;
    server.display = ":" + number;
    // The handler applies to every connection of this process. Xlib's default one would print the
    // error and exit.
    XSetErrorHandler(ignore_x_error);
    server.connection = XOpenDisplay(server.display.c_str());
    return server.connection != nullptr;
}

// On failure the folder and perhaps a running process stay in the server structure, so
// stop_x_server is needed after a false result as well. The caller's options come after the
// built-in ones.
bool start_x_server(XServer& server, const std::string& screen, const std::vector<std::string>& options) {
    server.folder = make_temp_folder();
    std::vector<std::string> all = {"-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    all.insert(all.end(), options.begin(), options.end());
    return start_server_process(server, "Xvfb", all, "xvfb");
}

// A mode of the monitor's size that the dummy driver's clock allows (300 MHz at most, so a large
// one refreshes less often), its blanking not one that Xorg takes for reduced blanking, which
// the dummy monitor would refuse.
static std::string modeline(const std::string& name, const Monitor& m) {
    // For 1920 x 1080 the totals are 2120 x 1120, and 60 Hz needs 142.464 MHz, which fits. For
    // 3840 x 2160 they are 4040 x 2200, where 60 Hz would need 533.28 MHz, so the mode drops to 30
    // Hz and 266.64 MHz. The product is computed in 64 bits because large modes would overflow 32.
    const int32_t h_total = m.width + 200;
    const int32_t v_total = m.height + 40;
    const int32_t hz = static_cast<int64_t>(h_total) * v_total * 60 <= 300'000'000 ? 60 : 30;
    std::ostringstream line;
    // The numbers after the clock are the active size, sync start, sync end and total, first
    // across, then down. They must not decrease, and they have to agree with the totals the clock
    // was computed from.
    line << "    Modeline \"" << name << "\" " << static_cast<double>(h_total) * v_total * hz / 1e6 << " " << m.width
         << " " << m.width + 40 << " " << m.width + 120 << " " << h_total << " " << m.height << " " << m.height + 5
         << " " << m.height + 10 << " " << v_total << " +hsync +vsync\n";
    return line.str();
}

bool start_x_server_of_monitors(XServer& server, const std::vector<Monitor>& monitors) {
    server.folder = make_temp_folder();
    // Returns false without root rights or without monitors. The folder already exists by then,
    // for stop_x_server to remove.
    if (geteuid() != 0 || monitors.empty()) return false;
    int32_t width = 0;
    int32_t height = 0;
    std::string modes;
    for (size_t i = 0; i < monitors.size(); ++i) {
        // The monitors stand side by side with their tops aligned: 1920 x 1080 and 1280 x 1024
        // make a screen of 3200 x 1080.
        width += monitors[i].width;
        height = std::max(height, monitors[i].height);
        modes += modeline("monitor" + std::to_string(i), monitors[i]);
    }
    // No input devices of the machine's: xdotool's keys come through XTEST.
    const std::string config = server.folder + "/xorg.conf";
    // VideoRam is in KiB, at four bytes a pixel plus 1024 spare: 3200 x 1080 gives 13500 + 1024 =
    // 14524. The Virtual size must cover all monitors, or the layout set later would not fit.
    std::ofstream(config) << "Section \"ServerFlags\"\n"
                             "    Option \"AutoAddDevices\" \"false\"\n"
                             "    Option \"AutoEnableDevices\" \"false\"\n"
                             "EndSection\n"
                             "Section \"Device\"\n"
                             "    Identifier \"card\"\n"
                             "    Driver \"dummy\"\n"
                             "    VideoRam "
                          << static_cast<int64_t>(width) * height * 4 / 1024 + 1024
                          << "\n"
                             "EndSection\n"
                             "Section \"Monitor\"\n"
                             "    Identifier \"monitor\"\n"
                             "    HorizSync 5.0-1000.0\n"
                             "    VertRefresh 5.0-200.0\n"
                          << modes
                          << "EndSection\n"
                             "Section \"Screen\"\n"
                             "    Identifier \"screen\"\n"
                             "    Device \"card\"\n"
                             "    Monitor \"monitor\"\n"
                             "    DefaultDepth 24\n"
                             "    SubSection \"Display\"\n"
                             "        Depth 24\n"
                             "        Virtual "
                          << width << " " << height
                          << "\n"
                             "    EndSubSection\n"
                             "EndSection\n";
    // On the console's own virtual terminal, never switching to one.
    if (!start_server_process(server,
                              "Xorg",
                              {"-config",
                               config,
                               "-logfile",
                               server.folder + "/xorg.log",
                               "-nolisten",
                               "tcp",
                               "-noreset",
                               "-sharevts",
                               "-novtswitch"},
                              "xorg"))
        return false;
    // The dummy driver's outputs past the first are disconnected, with no modes, until one is set.
    const EnvEdits env = {{"DISPLAY", server.display}};
    // One xrandr call places all outputs together. With widths of 1920 and 1280 the positions are
    // 0x0 and 1920x0.
    std::vector<std::string> layout = {"xrandr"};
    int32_t x = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const std::string output = "DUMMY" + std::to_string(i);
        // These names must match the ones given to modeline above, since xrandr looks the mode up
        // by name.
        const std::string mode = "monitor" + std::to_string(i);
        if (i > 0 && run_command({"xrandr", "--addmode", output, mode}, env, milliseconds(10000)) != 0) return false;
        layout.insert(layout.end(), {"--output", output, "--mode", mode, "--pos", std::to_string(x) + "x0"});
        x += monitors[i].width;
    }
    // A client hears of an output connected so only once one has asked the server to look at its
    // outputs again, as a plain xrandr does; SDL does not ask.
    return run_command(layout, env, milliseconds(10000)) == 0 && run_command({"xrandr"}, env, milliseconds(10000)) == 0;
}

void stop_x_server(XServer& server) {
    // The connection is closed while the server still runs, because Xlib ends the whole process
    // when it finds a connection broken. Clearing the pointer keeps a second call from closing it
    // twice.
    if (server.connection) XCloseDisplay(server.connection);
    server.connection = nullptr;
    stop_child(server.process);
    remove_folder(server.folder);
}

// A list of 32-bit items of the given type, read whole.
static std::vector<unsigned long> long_list_property(Display* d, Window w, const char* name, Atom type) {
    const Atom atom = XInternAtom(d, name, False);
    Atom found = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(d, w, atom, 0, 4096, False, type, &found, &format, &count, &after, &data) != Success)
        return items;
    if (found == type && format == 32) {
        // Xlib hands out items of format 32 as unsigned long, which is 64 bits wide on 64-bit
        // Linux, so reading them as 32-bit integers would give wrong values.
        const auto* const values = reinterpret_cast<unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    // An error, a missing property, another type and an empty list all end up as an empty vector.
    return items;
}

// Quoted for the shell-like parsing openbox applies to its startup command.
static std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    // A quote inside the text closes the quoted part, adds an escaped quote and opens a new part:
    // it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Openbox announces itself on the root window long before it is ready: while it starts up it
// reads events ahead into a queue of its own, and a map request that lands there late waits
// until some other event wakes it. A client blocked until its window is mapped (as SDL is)
// sends none, so both wait for ever. The startup command runs only after that last read.
bool start_window_manager(const XServer& server, Child& manager) {
    const std::string ready = server.folder + "/openbox-ready";
    // Its own empty configuration folder, so only the system-wide defaults apply.
    manager = start_child({"openbox", "--sm-disable", "--startup", "touch " + single_quoted(ready)},
                          {{"DISPLAY", server.display}, {"XDG_CONFIG_HOME", server.folder}},
                          server.folder,
                          "openbox");
    if (manager.pid <= 0) return false;
    return wait_until(milliseconds(10000), [&] {
        XSync(server.connection, False);
        // The file shows that startup is over, the property that a manager has announced itself on
        // the root window. The wait ends only when both hold.
        return std::filesystem::exists(ready) &&
               !long_list_property(
                    server.connection, DefaultRootWindow(server.connection), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                    .empty();
    });
}

static bool cardinal_property(Display* d, Window w, const char* name, unsigned long& value) {
    const Atom atom = XInternAtom(d, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
        return false;
    // Accepts exactly one 32-bit value. On any other outcome the caller's value is left as it was.
    const bool found = type == XA_CARDINAL && format == 32 && count == 1;
    if (found) value = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return found;
}

// Looks only at direct children of the root window, so it suits a server without a reparenting
// window manager. A window placed inside a manager's frame is no longer such a child;
// find_managed_window_of finds those.
Window find_window_of(Display* d, pid_t pid) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        unsigned long owner = 0;
        if (!cardinal_property(d, children[i], "_NET_WM_PID", owner) || owner != static_cast<unsigned long>(pid))
            continue;
        XWindowAttributes attributes;
        // Viewable means the window and all its ancestors are mapped, so a window still being set
        // up is passed over. A window destroyed since the tree was read makes the call fail and is
        // passed over too.
        if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Starts from the list of clients the window manager publishes, so it finds windows inside frames.
// It gives 0 until the manager lists the window and the window is viewable, which is why callers
// poll it.
Window find_managed_window_of(Display* d, pid_t pid) {
    XSync(d, False);
    for (const unsigned long client : long_list_property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const Window w = static_cast<Window>(client);
        unsigned long owner = 0;
        if (!cardinal_property(d, w, "_NET_WM_PID", owner) || owner != static_cast<unsigned long>(pid)) continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable) return w;
    }
    return 0;
}

bool window_origin(Display* d, Window w, int32_t& x, int32_t& y) {
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    // Translates the window's own corner to root coordinates. The position in its attributes is
    // relative to its parent, which may be a frame.
    if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &root_x, &root_y, &child)) return false;
    x = root_x;
    y = root_y;
    return true;
}

bool frame_extents(Display* d, Window w, FrameExtents& extents) {
    const std::vector<unsigned long> v = long_list_property(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (v.size() != 4) return false;
    // The property lists left, right, top, bottom. The braces fill the members in declaration
    // order, so FrameExtents has to keep that order.
    extents = {
        static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3])};
    return true;
}

// The window manager puts the extents of its frame on a window it does not manage yet when
// asked: on a probe window of the test's own, which it never maps.
bool window_manager_caught_up(Display* d, const milliseconds deadline) {
    const Window root = DefaultRootWindow(d);
    const Window probe = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Sent to the root with the substructure masks, the message reaches the client that manages
    // windows. It queues behind events the manager has already been sent, so an answer shows it
    // has worked through those.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);
    FrameExtents extents = {};
    const bool answered = wait_until(deadline, [&] { return frame_extents(d, probe, extents); });
    // The probe goes away whether or not an answer came, and the flush sends the request without
    // waiting for later traffic.
    XDestroyWindow(d, probe);
    XFlush(d);
    return answered;
}

bool window_size(Display* d, Window w, int32_t& width, int32_t& height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// The property's bytes, only if it is typed UTF8_STRING.
std::optional<std::string> utf8_property(Display* d, Window w, const char* name) {
    const Atom atom = XInternAtom(d, name, False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
        Success)
        return std::nullopt;
    std::optional<std::string> text;
    // A missing property has type None and gives nullopt, while one that is present but empty
    // gives an empty string. The length requested is in 32-bit units, so up to 4096 bytes are
    // read.
    if (type == utf8 && format == 8) text = std::string(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return text;
}

static int32_t shift_of(unsigned long mask) {
    int32_t shift = 0;
    // Counts the zero bits below the mask: 0xff0000 gives 16. The test for zero keeps an empty
    // mask from looping for ever.
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        shift += 1;
    }
    return shift;
}

bool screenshot_of_part(Display* d, Window w, int32_t left, int32_t top, int32_t width, int32_t height, Shot& shot) {
    // The rectangle must lie within the window, otherwise the server refuses and the result is
    // null.
    XImage* image = XGetImage(d, w, left, top, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    // The channel positions come from the image's masks, not from an assumed order. With a green
    // mask of 0xff00 the shift is 8, and pixel 0x141812 gives green 0x18, that is 24. Channels are
    // taken to be at most eight bits wide.
    const int32_t r_shift = shift_of(image->red_mask);
    const int32_t g_shift = shift_of(image->green_mask);
    const int32_t b_shift = shift_of(image->blue_mask);
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.pixels[static_cast<size_t>(y) * width + x] =
                Rgb{static_cast<uint8_t>((p & image->red_mask) >> r_shift),
                    static_cast<uint8_t>((p & image->green_mask) >> g_shift),
                    static_cast<uint8_t>((p & image->blue_mask) >> b_shift)};
        }
    }
    XDestroyImage(image);
    return true;
}

// Only whole-window shots are offered to keep_shot. The small corners that shows_the_game reads
// while polling would otherwise push out the useful ones.
bool screenshot(Display* d, Window w, Shot& shot) {
    int32_t width = 0;
    int32_t height = 0;
    if (!window_size(d, w, width, height) || !screenshot_of_part(d, w, 0, 0, width, height, shot)) return false;
    keep_shot(shot, "x11");
    return true;
}

// Enough for the shots one check weighs together, few enough for a few full screens in memory.
constexpr size_t KEPT_SHOTS = 6;

// Nothing is kept until restart_kept_shots turns this on. The three variables have no lock, so
// they belong to one thread.
static bool keeping_shots = false;
static std::vector<KeptShot> kept_shots;
static int32_t shots_taken = 0;

void restart_kept_shots() {
    keeping_shots = true;
    kept_shots.clear();
    shots_taken = 0;
}

void keep_shot(const Shot& shot, const char* source) {
    if (!keeping_shots) return;
    // The oldest shot makes room: after seven shots, numbers 2 to 7 remain. The counter runs on
    // regardless, so gaps show what was dropped.
    if (kept_shots.size() == KEPT_SHOTS) kept_shots.erase(kept_shots.begin());
    kept_shots.push_back({shot, source, ++shots_taken});
}

std::vector<KeptShot> take_kept_shots() {
    std::vector<KeptShot> taken;
    // The swap empties the list without copying pixels. Keeping stays on and the numbering
    // continues until the next restart.
    taken.swap(kept_shots);
    return taken;
}

bool save_png(const Shot& shot, const std::string& path) {
    const std::string ppm = path + ".ppm";
    {
        // The inner block closes the file, flushing it to disk, before convert reads it. The
        // colour bytes go out raw because uint8_t is streamed as a character.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
        for (const Rgb c : shot.pixels) out << c.r << c.g << c.b;
        if (!out) return false;
    }
    if (run_command({"convert", ppm, path}, {}, milliseconds(10000)) != 0) return false;
    std::error_code ignored;
    std::filesystem::remove(ppm, ignored);
    return true;
}

// The header band's colour, in its top-left corner whatever the window's scale; under a
// scanline every other row is dimmed, so a few rows are looked at.
constexpr Rgb HEADER_BAND = {20, 24, 18};
// Four rows are enough at scale 2: rows 0 and 1 show one layout row, rows 2 and 3 the next, and at
// most one of the two is dimmed.
constexpr int32_t CORNER = 4;

bool shows_the_game(Display* d, Window w) {
    int32_t width = 0;
    int32_t height = 0;
    Shot shot;
    // The size is checked first because a capture reaching outside the window would fail. A false
    // result means not yet as much as no, so callers can poll.
    if (!window_size(d, w, width, height) || width < CORNER || height < CORNER ||
        !screenshot_of_part(d, w, 0, 0, CORNER, CORNER, shot))
        return false;
    for (int32_t y = 0; y < CORNER; ++y) {
        for (int32_t x = 0; x < CORNER; ++x) {
            if (shot.at(x, y) == HEADER_BAND) return true;
        }
    }
    return false;
}

// What a window manager sends when the user clicks the close button.
void ask_window_to_close(Display* d, Window w) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes straight to the client that created the window,
    // past the window manager.
    XSendEvent(d, w, False, NoEventMask, &event);
    XFlush(d);
}

Rgb dimmed(const Rgb c) {
    // The product is computed as int and the division truncates: the header band {20, 24, 18}
    // becomes {16, 20, 15}.
    const auto dim = [](uint8_t v) { return static_cast<uint8_t>(v * 215 / 255); };
    return Rgb{dim(c.r), dim(c.g), dim(c.b)};
}

bool lit_or_dimmed(const Rgb c, const Rgb want) {
    const Rgb dim = dimmed(want);
    // Allows one step of rounding on each channel, for the dimmed colour only; the undimmed one
    // must match exactly. For the header band {17, 19, 15} passes and {21, 24, 18} does not. The
    // sums are int, so 255 + 1 does not wrap.
    const auto near = [](uint8_t a, uint8_t b) { return a + 1 >= b && a <= b + 1; };
    return c == want || (near(c.r, dim.r) && near(c.g, dim.g) && near(c.b, dim.b));
}

static int32_t distance(const Rgb a, const Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Each candidate counts at the smaller of its lit and dimmed distances, and a tie goes against the
// wanted colour. With red 100 wanted and red 200 as the other (dimmed 84 and 168), red 130 is 30
// against 38 and passes, while red 134 is 34 against 34 and fails.
bool nearest_is(const Rgb c, const Rgb want, const std::initializer_list<Rgb> others) {
    const int32_t to_want = std::min(distance(c, want), distance(c, dimmed(want)));
    for (const Rgb other : others) {
        // Without this skip, the wanted colour listed among the others would tie with itself and
        // fail every check.
        if (other == want) continue;
        if (std::min(distance(c, other), distance(c, dimmed(other))) <= to_want) return false;
    }
    return true;
}

// Tells how far a blended colour lies between two others, by the sum of its channels: 25 grey
// between black and 100 grey is 75 / 300 = 0.25. The result is not clamped, so colours outside the
// span give less than 0 or more than 1. End colours with equal sums give 0.0.
double share_toward(const Rgb c, const Rgb from, const Rgb to) {
    const int32_t whole = (to.r - from.r) + (to.g - from.g) + (to.b - from.b);
    const int32_t part = (c.r - from.r) + (c.g - from.g) + (c.b - from.b);
    return whole == 0 ? 0.0 : static_cast<double>(part) / whole;
}

Window open_managed_window(Display* const d, const milliseconds deadline) {
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 120, 0, 0, 0);
    // An unsigned long, because Xlib reads format 32 data as an array of longs. The property is
    // set before mapping since find_managed_window_of recognises the window by it.
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d,
                    other,
                    XInternAtom(d, "_NET_WM_PID", False),
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid),
                    1);
    XMapWindow(d, other);
    XFlush(d);
    // The search returns the first match in the manager's list, so this process should have no
    // other viewable managed window at the time. On success the caller owns the window and has to
    // destroy it; on timeout it is destroyed here.
    if (wait_until(deadline, [&] { return find_managed_window_of(d, getpid()) == other; })) return other;
    XDestroyWindow(d, other);
    return 0;
}
