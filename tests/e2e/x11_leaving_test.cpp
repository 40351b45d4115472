// SPDX-License-Identifier: MIT
// The player leaves the game for another workspace (or i3's scratchpad) under i3 and under
// mutter on X11, where SDL hears only the lost focus: the game pauses, waits without drawing
// while nobody sees it, draws at once on coming back, and resumes only on P.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "board_reading.h"
#include "cpu_use.h"
#include "x11_managers.h"
#include "x_session.h"

namespace {

// Checks how the game behaves when its window goes out of sight without being minimised. Each
// desktop in DESKTOPS gives one run of the test with its own X server, window manager and game
// process, set up by the fixture. Within a run, the desktop's ways of leaving are tried one after
// another on the same game, so each round must end with the window back in view and the game
// running. State is judged from outside, by screenshots kept in the shared shot member and by the
// processor time of the game's process.
const milliseconds START_DEADLINE(15000);
const milliseconds CHANGE_DEADLINE(5000);
const milliseconds AT_ONCE(1000);
const milliseconds AWAY(3000);

// leave and come_back must undo each other, since the next way starts where the last one ended.
// Their result says that the command went through, not what the game made of it.
struct Way {
    const char* name;
    // Each gets the game's X window.
    std::function<bool(const XServer&, Window)> leave;
    std::function<bool(const XServer&, Window)> come_back;
};

struct Desktop {
    const char* name;
    bool (*start)(const XServer&, Child&);
    std::vector<Way> ways;
};

// GoogleTest finds this by its name and signature and uses it to print the parameter; without it,
// messages would show the raw bytes of the struct.
void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

// Gives the id in hexadecimal, so 31457287 becomes "0x1e00007". Even a 64-bit value needs only 18
// characters and the final zero, well within the buffer.
std::string window_id(Window w) {
    char text[32];
    snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
    return text;
}

bool xdotool(const XServer& server, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, {{"DISPLAY", server.display}}, CHANGE_DEADLINE) == 0;
}

const Desktop DESKTOPS[] = {
    {"i3",
     start_i3,
     {{"another workspace",
       [](const XServer& s, Window) { return i3_command(s, "workspace 2"); },
       [](const XServer& s, Window) { return i3_command(s, "workspace 1"); }},
      {"the scratchpad",
       [](const XServer& s, Window w) { return i3_command(s, "[id=" + window_id(w) + "] move scratchpad"); },
       [](const XServer& s, Window w) { return i3_command(s, "[id=" + window_id(w) + "] scratchpad show"); }}}},
    {"mutter_x11",
     start_mutter_x11,
     {{"another workspace",
       [](const XServer& s, Window) {
           // xdotool counts desktops from 0, so this is the second one, whereas i3's entries above
           // go by the names 1 and 2.
           return xdotool(s, {"set_desktop", "1"});
       },
       [](const XServer& s, Window) {
           return xdotool(s, {"set_desktop", "0"});
       }}}},
};

class LeavingUnderX11Desktop : public ::testing::TestWithParam<Desktop> {
protected:
    // The order follows the dependencies: server, window manager, game. A failed assertion ends
    // the set-up and skips the test body, but TearDown still runs.
    void SetUp() override {
        folder = make_temp_folder();
        ASSERT_TRUE(start_x_server(server, "1920x1200x24")) << "Xvfb did not start";
        ASSERT_TRUE(GetParam().start(server, manager)) << GetParam().name << " did not start";
        game = start_child({QUARANTILE_BINARY},
                           {{"DISPLAY", server.display}, {"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", std::nullopt}},
                           folder,
                           "game");
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(wait_until(START_DEADLINE,
                               [&] {
                                   // The search is repeated on each poll because the window may
                                   // not exist yet, and finding it is not enough: it must also
                                   // show the game before keys are sent.
                                   window = find_managed_window_of(server.connection, game.pid);
                                   return window != 0 && shows_the_game(server.connection, window);
                               }))
            << "no game window; " << read_file(game.err_path);
    }

    void TearDown() override {
        stop_child(game);
        stop_child(manager);
        stop_x_server(server);
        remove_folder(folder);
    }

    // Replaces the shared shot, and the board readings in the test look at whatever was stored
    // last.
    bool shot_ok() { return screenshot(server.connection, window, shot); }

    bool halt_box_is(bool up) {
        // A failed screenshot counts for neither answer, so waiting for the box to be gone cannot
        // succeed merely because no picture could be taken.
        return wait_until(CHANGE_DEADLINE, [&] { return shot_ok() && board_reading::halt_box_shown(shot, 1) == up; });
    }

    bool press(const char* key) {
        // The window is activated first and xdotool waits for that, so the key does not arrive
        // while the game is still without focus.
        return xdotool(server, {"windowactivate", "--sync", std::to_string(window)}) &&
               xdotool(server, {"key", "--window", std::to_string(window), key});
    }

    // Each frame moves the scanlines by a row: a window drawn again differs from the shot before.
    bool draws_at_once() {
        if (!wait_until(AT_ONCE, [&] { return shot_ok(); })) return false;
        // A copy is needed, as the next shot_ok overwrites shot. The comparison starts from a
        // picture taken after the return, so a stale picture that never changes does not pass.
        const std::vector<Rgb> seen = shot.pixels;
        return wait_until(AT_ONCE, [&] { return shot_ok() && shot.pixels != seen; });
    }

    std::string folder;
    XServer server;
    Child manager;
    Child game;
    Window window = 0;
    Shot shot;
};

TEST_P(LeavingUnderX11Desktop, PausesWaitsUnseenDrawsOnReturnAndResumesOnP) {
    for (const Way& way : GetParam().ways) {
        SCOPED_TRACE(way.name);
        // Each round begins a new game, which keeps a board filled up in an earlier round from
        // ending the next one.
        ASSERT_TRUE(press("n"));
        ASSERT_TRUE(halt_box_is(false)) << "the new game is not running";
        ASSERT_TRUE(way.leave(server, window)) << "could not leave the window";
        // Time for the game to notice, then a span of waiting.
        std::this_thread::sleep_for(AWAY / 3);
        // Counting starts only after a second away, so the work of pausing is not charged to the
        // waiting.
        const long long before = cpu_ticks(game.pid);
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(AWAY);
        // Divides by the time that really passed, as a sleep on a busy machine can last longer
        // than the 3 s asked for.
        const double share =
            core_share(before, cpu_ticks(game.pid), std::chrono::duration<double>(Clock::now() - start).count());
        // Without this, a negative share would slip through the upper limit below.
        EXPECT_GE(share, 0);
        EXPECT_LT(share, WAITING_SHARE) << "the game draws while nobody sees it";

        ASSERT_TRUE(way.come_back(server, window)) << "could not come back";
        // Must come before the wait for the HALT box, which allows 5 s and would hide a first
        // frame that came late.
        EXPECT_TRUE(draws_at_once()) << "no new frame on coming back";
        EXPECT_TRUE(halt_box_is(true)) << "no HALT box on coming back: the game was not paused";
        // Reads the same picture in which the HALT box was just seen. A second later the cells
        // must be unchanged, which a falling piece would not allow.
        const std::vector<int32_t> back = board_reading::faction_cells(shot, 1);
        std::this_thread::sleep_for(AWAY / 3);
        ASSERT_TRUE(shot_ok());
        EXPECT_EQ(board_reading::faction_cells(shot, 1), back) << "the piece moves in the paused game";

        ASSERT_TRUE(press("p"));
        EXPECT_TRUE(halt_box_is(false)) << "P did not resume the game";
    }
    ASSERT_TRUE(press("Escape"));
    // Waits for the game to end by itself, so that the exit status below is its own and not the
    // result of being stopped in TearDown.
    EXPECT_TRUE(wait_for_exit(game, START_DEADLINE));
    EXPECT_EQ(exit_status(game), 0);
}

// The desktop's name becomes part of the test's name, where GoogleTest accepts only letters,
// digits and underscores; hence "mutter_x11" in the table.
INSTANTIATE_TEST_SUITE_P(Desktops, LeavingUnderX11Desktop, ::testing::ValuesIn(DESKTOPS),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

}  // namespace
