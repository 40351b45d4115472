// SPDX-License-Identifier: MIT
// Not a test: measures how much of a core the real game uses over ten seconds in view, then ten
// seconds out of view each way the desktop offers: under openbox on Xvfb and the X11 desktops of
// x11_desktops.h (minimised, or i3's scratchpad; another workspace), under a headless sway
// (another workspace, the scratchpad; its output at 60 Hz, or sway-120 and sway-144 at those), and as a Wayland client
// of GNOME Shell and KWin (minimised, another workspace), from the process's user and system time.
// scripts/measure-hidden-cpu runs it on each SDL build.
//   hidden_cpu [--presents] [openbox|i3|mutter-x11|mate|xfce|kwin-x11|sway|sway-120|sway-144|gnome|kwin]...
// (all desktops when none is named). --presents also reports how long the game's presents took
// in view and out of view (present_times.cpp, preloaded into the game).
// QUARANTILE_GAME names another build of the game to measure, such as an older one.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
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
// A present this long waited out most of the shortest frame-callback wait of any SDL at the
// display's refresh (at 60 Hz SDL 2.30's 50 ms, at 144 Hz its 20 ms): the mark the game's rule uses.
long long slow_present_us = 45000;

void set_slow_present_for(int32_t refresh_hz) {
    const long long wait_ms = std::min(3000 / std::max(refresh_hz, 1), 50);
    slow_present_us = (wait_ms - wait_ms / 10) * 1000;
}

bool measuring_presents = false;
// Where the game writes its presents' times.
std::string presents_path;

std::string game_binary() {
    const char* const other = getenv("QUARANTILE_GAME");
    return other != nullptr && other[0] != '\0' ? other : QUARANTILE_BINARY;
}

struct Present {
    long long start_ns;
    long long took_us;
};

std::vector<Present> presents_between(Clock::time_point from, Clock::time_point to) {
    // The steady clock is CLOCK_MONOTONIC, which the preloaded library reads.
    const long long low = std::chrono::duration_cast<std::chrono::nanoseconds>(from.time_since_epoch()).count();
    const long long high = std::chrono::duration_cast<std::chrono::nanoseconds>(to.time_since_epoch()).count();
    std::istringstream lines(read_file(presents_path));
    std::vector<Present> found;
    Present p{};
    while (lines >> p.start_ns >> p.took_us)
        if (p.start_ns >= low && p.start_ns < high) found.push_back(p);
    return found;
}

// "n presents: median, longest; slow ones and their longest run in a row", in milliseconds.
std::string describe_presents(const std::vector<Present>& presents) {
    if (presents.empty()) return "no presents";
    std::vector<long long> took;
    int slow = 0;
    int run = 0;
    int longest_run = 0;
    for (const Present& p : presents) {
        took.push_back(p.took_us);
        run = p.took_us >= slow_present_us ? run + 1 : 0;
        slow += run > 0 ? 1 : 0;
        longest_run = std::max(longest_run, run);
    }
    std::sort(took.begin(), took.end());
    char text[160];
    snprintf(text,
             sizeof text,
             "%zu presents, %.1f-%.1f ms, median %.1f, %d of them >= %.0f ms (%d in a row)",
             took.size(),
             static_cast<double>(took.front()) / 1000.0,
             static_cast<double>(took.back()) / 1000.0,
             static_cast<double>(took[took.size() / 2]) / 1000.0,
             slow,
             static_cast<double>(slow_present_us) / 1000.0,
             longest_run);
    return text;
}

// Out of view: the presents before the game judged the window unseen (those up to the first
// second or more without a present) apart from the frames it drew now and then after. A present
// may itself last a second, where SDL does not know the display's refresh.
std::string describe_away_presents(const std::vector<Present>& presents) {
    size_t judged = presents.size();
    for (size_t i = 1; i < presents.size(); ++i) {
        const long long previous_end = presents[i - 1].start_ns + presents[i - 1].took_us * 1000;
        if (presents[i].start_ns - previous_end >= 1000000000LL) {
            judged = i;
            break;
        }
    }
    const std::vector<Present> before(presents.begin(), presents.begin() + static_cast<long>(judged));
    const std::vector<Present> after(presents.begin() + static_cast<long>(judged), presents.end());
    return "before judged: " + describe_presents(before) + "; after: " + describe_presents(after);
}

// The game's environment, with the present timer preloaded when presents are measured.
EnvEdits game_env(EnvEdits edits, const std::string& folder) {
    if (!measuring_presents) return edits;
    presents_path = folder + "/presents";
    unlink(presents_path.c_str());
    edits.push_back({"LD_PRELOAD", PRESENT_TIMES_LIBRARY});
    edits.push_back({"QUARANTILE_PRESENT_TIMES", presents_path});
    return edits;
}

void report(const char* desktop, const char* hidden_how, double visible, double hidden) {
    printf("%s\tvisible %.1f %%\t%s %.1f %%\n", desktop, visible, hidden_how, hidden);
    fflush(stdout);
}

void report_presents(const char* desktop, const char* when, const std::vector<Present>& presents, bool away) {
    if (!measuring_presents) return;
    printf("%s\tpresents %s\t%s\n",
           desktop,
           when,
           (away ? describe_away_presents(presents) : describe_presents(presents)).c_str());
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
    const Clock::time_point in_view = Clock::now();
    const double visible = core_share_over(game, SPAN);
    report_presents(desktop, "in view", presents_between(in_view, Clock::now()), false);
    bool ok = true;
    for (const Way& way : ways) {
        const Clock::time_point leaving = Clock::now();
        if (!way.leave(window)) {
            fprintf(stderr, "%s: could not leave by %s\n", desktop, way.name);
            ok = false;
            continue;
        }
        std::this_thread::sleep_for(SETTLE);
        report(desktop, way.name, visible, core_share_over(game, SPAN));
        report_presents(desktop, way.name, presents_between(leaving, Clock::now()), true);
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
        game = start_child(
            {game_binary()},
            game_env({{"DISPLAY", server.display}, {"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", std::nullopt}},
                     folder),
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
    Child game = start_child({game_binary()}, game_env(env, folder), folder, "game");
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

// At the output's default 60 Hz, or at refresh_hz.
bool measure_sway(const char* name, int32_t refresh_hz) {
    WaylandSession session;
    const std::string failed = start_wayland_session(session, "for_window [title=\"Quarantile\"] floating enable");
    if (!failed.empty()) return fprintf(stderr, "%s: %s\n", name, failed.c_str()), false;
    set_slow_present_for(refresh_hz > 0 ? refresh_hz : 60);
    if (refresh_hz > 0 &&
        !sway_command(session,
                      "output HEADLESS-1 mode " + std::to_string(OUTPUT_W * OUTPUT_SCALE) + "x" +
                          std::to_string(OUTPUT_H * OUTPUT_SCALE) + "@" + std::to_string(refresh_hz) + "Hz")) {
        stop_wayland_session(session);
        return fprintf(stderr, "%s: sway refused the refresh\n", name), false;
    }
    EnvEdits edits = wayland_client_env(session);
    edits.push_back({"SDL_VIDEODRIVER", "wayland"});
    Child game = start_child(
        {"setpriv", "--pdeathsig", "TERM", game_binary()}, game_env(edits, session.folder), session.folder, "game");
    const std::string select = "[pid=" + std::to_string(game.pid) + "]";
    bool ok = wait_until(DEADLINE, [&] { return sway_window_of(session, game.pid).found; }) &&
              sway_command(session, select + " focus");
    if (ok) {
        const auto command = [&session](const std::string& c) {
            return [&session, c](Window) { return sway_command(session, c); };
        };
        ok = measure_ways(name,
                          game.pid,
                          0,
                          {{"other workspace", command("workspace 2"), command("workspace 1")},
                           {"scratchpad", command(select + " move scratchpad"), command(select + " scratchpad show")}});
    } else {
        fprintf(stderr, "%s: no game window to measure; %s\n", name, read_file(game.err_path).c_str());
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
    Child game = start_child(
        {"setpriv", "--pdeathsig", "TERM", game_binary()}, game_env(edits, session.folder), session.folder, "game");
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
    if (!desktops.empty() && desktops.front() == "--presents") {
        measuring_presents = true;
        desktops.erase(desktops.begin());
    }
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
            ok = measure_sway("sway", 0) && ok;
        } else if (desktop == "sway-120") {
            ok = measure_sway("sway-120", 120) && ok;
        } else if (desktop == "sway-144") {
            ok = measure_sway("sway-144", 144) && ok;
        } else {
            fprintf(stderr,
                    "hidden_cpu: no desktop called %s (openbox, i3, mutter-x11, mate, xfce, kwin-x11, sway, sway-120, "
                    "sway-144, "
                    "gnome, kwin)\n",
                    desktop.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
