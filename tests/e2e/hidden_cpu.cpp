// SPDX-License-Identifier: MIT
// Not a test: measures how much of a core the real game uses over ten seconds in view, then ten
// seconds out of view each way the desktop offers: under openbox on Xvfb and the X11 desktops of
// x11_desktops.h (minimised, or i3's scratchpad; another workspace), under a headless sway
// (another workspace, the scratchpad), and as a Wayland client of GNOME Shell and KWin
// (minimised, another workspace), from the process's user and system time.
// scripts/measure-hidden-cpu runs it on each SDL build.
//   hidden_cpu [openbox|i3|mutter-x11|mate|xfce|kwin-x11|sway|gnome|kwin]...   (all when none is named)
// QUARANTILE_GAME names another build of the game to measure, such as an older one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cpu_use.h"
#include "desktop_session.h"
#include "wayland_session.h"
#include "x11_desktops.h"
#include "x_session.h"

namespace {

const milliseconds SPAN(10000);
const milliseconds SETTLE(2000);
const milliseconds DEADLINE(15000);

std::string game_binary() {
    const char* const other = getenv("QUARANTILE_GAME");
    return other != nullptr && other[0] != '\0' ? other : QUARANTILE_BINARY;
}

// The share of one core the process used over the span, in per cent; negative if unreadable.
double share_over_span(pid_t pid) {
    const long long before = cpu_ticks(pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(SPAN);
    const long long after = cpu_ticks(pid);
    return core_share(before, after, std::chrono::duration<double>(Clock::now() - start).count());
}

void report(const char* desktop, const char* hidden_how, double visible, double hidden) {
    printf("%s\tvisible %.1f %%\t%s %.1f %%\n", desktop, visible, hidden_how, hidden);
    fflush(stdout);
}

// A way out of sight and back, given the game's X window (unused under sway).
struct Way {
    const char* name;
    std::function<bool(Window)> leave;
    std::function<bool(Window)> come_back;
};

// In view, then out of view each way in turn, back in view between them.
bool measure_ways(const char* desktop, pid_t game, Window window, const std::vector<Way>& ways) {
    std::this_thread::sleep_for(SETTLE);
    const double visible = share_over_span(game);
    bool ok = true;
    for (const Way& way : ways) {
        if (!way.leave(window)) {
            fprintf(stderr, "%s: could not leave by %s\n", desktop, way.name);
            ok = false;
            continue;
        }
        std::this_thread::sleep_for(SETTLE);
        report(desktop, way.name, visible, share_over_span(game));
        ok = way.come_back(window) && ok;
        std::this_thread::sleep_for(SETTLE);
    }
    return ok;
}

bool xdotool(const XServer& server, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, {{"DISPLAY", server.display}}, DEADLINE) == 0;
}

// The game under an X11 window manager on Xvfb; the ways are built once the server runs.
bool measure_x11(const char* desktop, bool (*start)(const XServer&, Child&),
                 std::vector<Way> (*ways_of)(const XServer&)) {
    XServer server;
    if (!start_x_server(server, "1920x1200x24")) return fprintf(stderr, "%s: Xvfb did not start\n", desktop), false;
    Child manager;
    const std::string folder = make_temp_folder();
    bool ok = start(server, manager);
    if (!ok) fprintf(stderr, "%s: the window manager did not start\n", desktop);
    Child game;
    if (ok) {
        game = start_child({game_binary()},
                           {{"DISPLAY", server.display}, {"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", std::nullopt}},
                           folder,
                           "game");
        Window window = 0;
        ok = wait_until(DEADLINE, [&] {
            window = find_managed_window_of(server.connection, game.pid);
            return window != 0 && shows_the_game(server.connection, window);
        });
        if (ok) {
            ok = measure_ways(desktop, game.pid, window, ways_of(server));
        } else {
            fprintf(stderr, "%s: no game window to measure; %s\n", desktop, read_file(game.err_path).c_str());
        }
    }
    stop_child(game);
    stop_child(manager);
    stop_x_server(server);
    remove_folder(folder);
    return ok;
}

// Minimised, then on another desktop, by the EWMH requests every one of these managers takes.
std::vector<Way> ewmh_ways(const XServer& server) {
    const auto activate = [&server](Window w) {
        return xdotool(server, {"windowactivate", "--sync", std::to_string(w)});
    };
    const auto minimise = [&server](Window w) {
        return xdotool(server, {"windowminimize", "--sync", std::to_string(w)});
    };
    const auto other_desktop = [&server](Window) { return xdotool(server, {"set_desktop", "1"}); };
    const auto first_desktop = [&server, activate](Window w) {
        return xdotool(server, {"set_desktop", "0"}) && activate(w);
    };
    return {{"minimised", minimise, activate}, {"other workspace", other_desktop, first_desktop}};
}

// The game on an X11 desktop of the suite's (x11_desktops.h) at scale 1: minimised where the
// window manager has it, else put in i3's scratchpad; then on another workspace.
bool measure_x11_desktop(const char* name, X11Desktop desktop) {
    X11DesktopSession session;
    const std::string failed = start_x11_desktop(session, X11DesktopSetup{desktop, 0, 1, 0}, "1920x1200x24");
    if (!failed.empty()) {
        fprintf(stderr, "%s: %s\n", name, failed.c_str());
        stop_x11_desktop(session);
        return false;
    }
    const std::string folder = make_temp_folder();
    EnvEdits env = x11_desktop_env(session);
    env.push_back({"SDL_VIDEODRIVER", "x11"});
    Child game = start_child({game_binary()}, env, folder, "game");
    Window window = 0;
    bool ok = wait_until(DEADLINE, [&] {
        window = find_managed_window_of(session.server.connection, game.pid);
        return window != 0 && shows_the_game(session.server.connection, window);
    });
    if (ok) {
        const auto focus = [&session](Window w) { return focus_window(session, w); };
        const Way out_of_sight =
            desktop == X11_I3 ? Way{"scratchpad",
                                    [&session](Window w) { return move_to_scratchpad(session, w); },
                                    [&session](Window w) { return show_from_scratchpad(session, w); }}
                              : Way{"minimised", [&session](Window w) { return minimise_window(session, w); }, focus};
        ok = measure_ways(name,
                          game.pid,
                          window,
                          {out_of_sight,
                           {"other workspace",
                            [&session](Window) { return switch_workspace(session, 1); },
                            [&session, focus](Window w) { return switch_workspace(session, 0) && focus(w); }}});
    } else {
        fprintf(stderr, "%s: no game window to measure; %s\n", name, read_file(game.err_path).c_str());
    }
    stop_child(game);
    stop_x11_desktop(session);
    remove_folder(folder);
    return ok;
}

bool measure_sway() {
    WaylandSession session;
    const std::string failed = start_wayland_session(session, "for_window [title=\"Quarantile\"] floating enable");
    if (!failed.empty()) return fprintf(stderr, "sway: %s\n", failed.c_str()), false;
    EnvEdits edits = wayland_client_env(session);
    edits.push_back({"SDL_VIDEODRIVER", "wayland"});
    Child game = start_child({"setpriv", "--pdeathsig", "TERM", game_binary()}, edits, session.folder, "game");
    const std::string select = "[pid=" + std::to_string(game.pid) + "]";
    bool ok = wait_until(DEADLINE, [&] { return sway_window_of(session, game.pid).found; }) &&
              sway_command(session, select + " focus");
    if (ok) {
        const auto command = [&session](const std::string& c) {
            return [&session, c](Window) { return sway_command(session, c); };
        };
        ok = measure_ways("sway",
                          game.pid,
                          0,
                          {{"other workspace", command("workspace 2"), command("workspace 1")},
                           {"scratchpad", command(select + " move scratchpad"), command(select + " scratchpad show")}});
    } else {
        fprintf(stderr, "sway: no game window to measure; %s\n", read_file(game.err_path).c_str());
    }
    stop_child(game);
    stop_wayland_session(session);
    return ok;
}

// The game as a native Wayland client of GNOME Shell or KWin, each nested in Xvfb.
bool measure_desktop(const char* name, Desktop desktop) {
    DesktopSession session;
    const std::string failed = start_desktop_session(session, Configuration{desktop, 1366, 768, 1});
    if (!failed.empty()) {
        fprintf(stderr, "%s: %s\n", name, failed.c_str());
        stop_desktop_session(session);
        return false;
    }
    EnvEdits edits = desktop_client_env(session);
    edits.push_back({"SDL_VIDEODRIVER", "wayland"});
    Child game = start_child({"setpriv", "--pdeathsig", "TERM", game_binary()}, edits, session.folder, "game");
    bool ok = wait_until(DEADLINE, [&] { return desktop_window_of(session, game.pid).found; }) &&
              wait_until(DEADLINE, [&] { return desktop_focus(session, game.pid); });
    if (ok) {
        const pid_t pid = game.pid;
        ok = measure_ways(
            name,
            pid,
            0,
            {{"minimised",
              [&session, pid](Window) { return desktop_minimise(session, pid, true); },
              [&session, pid](Window) { return desktop_minimise(session, pid, false); }},
             {"other workspace",
              [&session](Window) { return desktop_workspace(session, 1); },
              [&session, pid](Window) { return desktop_workspace(session, 0) && desktop_focus(session, pid); }}});
    } else {
        fprintf(stderr, "%s: no game window to measure; %s\n", name, read_file(game.err_path).c_str());
    }
    stop_child(game);
    stop_desktop_session(session);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> desktops(argv + 1, argv + argc);
    if (desktops.empty())
        desktops = {"openbox", "i3", "mutter-x11", "mate", "xfce", "kwin-x11", "sway", "gnome", "kwin"};
    bool ok = true;
    for (const std::string& desktop : desktops) {
        if (desktop == "x11" || desktop == "openbox") {
            ok = measure_x11("openbox", start_window_manager, ewmh_ways) && ok;
        } else if (desktop == "i3") {
            ok = measure_x11_desktop("i3", X11_I3) && ok;
        } else if (desktop == "mutter-x11") {
            ok = measure_x11_desktop("mutter-x11", X11_GNOME) && ok;
        } else if (desktop == "mate") {
            ok = measure_x11_desktop("mate", X11_MATE) && ok;
        } else if (desktop == "xfce") {
            ok = measure_x11_desktop("xfce", X11_XFCE) && ok;
        } else if (desktop == "kwin-x11") {
            ok = measure_x11_desktop("kwin-x11", X11_KWIN) && ok;
        } else if (desktop == "gnome") {
            ok = measure_desktop("gnome", GNOME) && ok;
        } else if (desktop == "kwin") {
            ok = measure_desktop("kwin", KWIN) && ok;
        } else if (desktop == "sway") {
            ok = measure_sway() && ok;
        } else {
            fprintf(
                stderr,
                "hidden_cpu: no desktop called %s (openbox, i3, mutter-x11, mate, xfce, kwin-x11, sway, gnome, kwin)\n",
                desktop.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
