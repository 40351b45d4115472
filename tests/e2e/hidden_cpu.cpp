// SPDX-License-Identifier: MIT
// Not a test: measures how much of a core the real game uses over ten seconds in view, then ten
// seconds out of view, under openbox on Xvfb (minimised) and under a headless sway (on another
// workspace), from the process's user and system time. scripts/measure-hidden-cpu runs it on
// each SDL build.
//   hidden_cpu [x11|sway]...   (both when none is named)
// QUARANTILE_GAME names another build of the game to measure, such as an older one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cpu_use.h"
#include "wayland_session.h"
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

bool measure_x11() {
    XServer server;
    if (!start_x_server(server, "1920x1200x24")) return fprintf(stderr, "x11: Xvfb did not start\n"), false;
    Child manager;
    const std::string folder = make_temp_folder();
    bool ok = start_window_manager(server, manager);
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
        const auto xdotool = [&](const char* what) {
            return run_command({"xdotool", what, "--sync", std::to_string(window)},
                               {{"DISPLAY", server.display}},
                               DEADLINE) == 0;
        };
        if (ok) {
            std::this_thread::sleep_for(SETTLE);
            const double visible = share_over_span(game.pid);
            ok = xdotool("windowminimize");
            std::this_thread::sleep_for(SETTLE);
            const double hidden = share_over_span(game.pid);
            if (ok) report("x11-openbox", "minimised", visible, hidden);
            xdotool("windowactivate");
        }
    }
    if (!ok) fprintf(stderr, "x11: no game window to measure; %s\n", read_file(game.err_path).c_str());
    stop_child(game);
    stop_child(manager);
    stop_x_server(server);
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
    bool ok = wait_until(DEADLINE, [&] { return sway_window_of(session, game.pid).found; }) &&
              sway_command(session, "[pid=" + std::to_string(game.pid) + "] focus");
    if (ok) {
        std::this_thread::sleep_for(SETTLE);
        const double visible = share_over_span(game.pid);
        ok = sway_command(session, "workspace 2");
        std::this_thread::sleep_for(SETTLE);
        const double hidden = share_over_span(game.pid);
        if (ok) report("sway", "other workspace", visible, hidden);
        sway_command(session, "workspace 1");
    }
    if (!ok) fprintf(stderr, "sway: no game window to measure; %s\n", read_file(game.err_path).c_str());
    stop_child(game);
    stop_wayland_session(session);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> desktops(argv + 1, argv + argc);
    if (desktops.empty()) desktops = {"x11", "sway"};
    bool ok = true;
    for (const std::string& desktop : desktops) {
        if (desktop == "x11") {
            ok = measure_x11() && ok;
        } else if (desktop == "sway") {
            ok = measure_sway() && ok;
        } else {
            fprintf(stderr, "hidden_cpu: no desktop called %s (x11, sway)\n", desktop.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
