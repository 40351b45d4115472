// SPDX-License-Identifier: MIT
// The player leaves the game under GNOME Shell and KWin on Wayland, minimising it or showing
// another workspace, where SDL 2 hears only the lost focus: the game pauses, waits while the
// compositor takes none of its frames, draws every pass again on coming back, and resumes only
// on P.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "board_reading.h"
#include "cpu_use.h"
#include "desktop_session.h"

namespace {

const milliseconds CHANGE_DEADLINE(8000);
const milliseconds AWAY(3000);
// Out of sight the game draws a frame every three seconds, so at most one or two in the second
// after coming back if it had stayed so; drawing every pass, as many as the desktop takes.
constexpr int32_t EVERY_PASS_FRAMES = 3;

// What the game cost over a span, and the frames the desktop took from it (-1 where the
// desktop does not count them).
struct Drawing {
    double share = 0;
    int32_t frames = -1;
};

struct Way {
    const char* name;
    std::function<bool(DesktopSession&, pid_t)> leave;
    std::function<bool(DesktopSession&, pid_t)> come_back;
};

const Way WAYS[] = {
    {"minimised",
     [](DesktopSession& s, pid_t p) { return desktop_minimise(s, p, true); },
     [](DesktopSession& s, pid_t p) { return desktop_minimise(s, p, false); }},
    {"another workspace",
     [](DesktopSession& s, pid_t) { return desktop_workspace(s, 1); },
     [](DesktopSession& s, pid_t p) { return desktop_workspace(s, 0) && desktop_focus(s, p); }},
};

using Case = DesktopCase;

// Screens on which the window has its layout's size, so that the board is read at 1:1.
const Case CASES[] = {
    {"Gnome", {GNOME, 1920, 1080, 1}},
    {"Kwin", {KWIN, 1920, 1080, 1}},
};

class LeavingUnderWaylandDesktop : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const std::string failed = start_desktop_session(session, GetParam().screen);
        ASSERT_EQ(failed, "");
        game = start_desktop_client(session, {QUARANTILE_BINARY}, "game");
        ASSERT_GT(game.pid, 0);
        ASSERT_EQ(desktop_client_shown(session, game, window), "") << "the game's window";
    }

    void TearDown() override {
        stop_child(game);
        stop_desktop_session(session);
    }

    // The game's window cut from a shot of the whole output.
    bool take_shot() {
        window = desktop_window_of(session, game.pid);
        Shot whole;
        if (!window.found || !desktop_screenshot(session, whole)) return false;
        const Rect& r = window.content;
        if (r.x < 0 || r.y < 0 || r.x + r.width > whole.width || r.y + r.height > whole.height) return false;
        shot.width = r.width;
        shot.height = r.height;
        shot.pixels.clear();
        for (int32_t y = 0; y < r.height; ++y) {
            for (int32_t x = 0; x < r.width; ++x) shot.pixels.push_back(whole.at(r.x + x, r.y + y));
        }
        return true;
    }

    bool halt_box_is(bool up) {
        return wait_until(CHANGE_DEADLINE, [&] { return take_shot() && board_reading::halt_box_shown(shot, 1) == up; });
    }

    // Only GNOME Shell counts frames; asking KWin would only delay the span.
    Drawing drawing_over(milliseconds span) {
        const bool counted = session.screen.desktop == GNOME;
        const int32_t frames_before = counted ? desktop_window_of(session, game.pid).frames : -1;
        Drawing d;
        d.share = core_share_over(game.pid, span);
        const int32_t frames_after = counted ? desktop_window_of(session, game.pid).frames : -1;
        if (frames_before >= 0 && frames_after >= 0) d.frames = frames_after - frames_before;
        return d;
    }

    DesktopSession session;
    Child game;
    DesktopWindow window;
    Shot shot;
};

TEST_P(LeavingUnderWaylandDesktop, PausesWaitsUnseenDrawsOnReturnAndResumesOnP) {
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(desktop_press(session, KEY_N));
        ASSERT_TRUE(halt_box_is(false)) << "the new game is not running";
        // What drawing every pass costs on this desktop now: a loaded compositor takes fewer frames.
        const Drawing in_view = drawing_over(milliseconds(1000));
        if (in_view.frames >= 0) {
            ASSERT_GE(in_view.frames, EVERY_PASS_FRAMES)
                << "the desktop took too few of the game's frames in view to tell every pass from a frame now and then";
        }
        ASSERT_TRUE(way.leave(session, game.pid)) << "could not leave the window";
        // A quarter second or so of presents that nobody takes, then a frame now and then only.
        std::this_thread::sleep_for(AWAY / 3);
        const double away = core_share_over(game.pid, AWAY);
        EXPECT_GE(away, 0);
        EXPECT_LT(away, WAITING_SHARE) << "the game draws while nobody sees it";

        ASSERT_TRUE(way.come_back(session, game.pid)) << "could not come back";
        // Where the desktop counts the frames it takes, those tell; elsewhere the cost does: a
        // frame now and then costs a hundredth of drawing every pass.
        const Drawing shown = drawing_over(milliseconds(1000));
        if (shown.frames >= 0 && in_view.frames >= 0) {
            EXPECT_GE(shown.frames, EVERY_PASS_FRAMES) << "not drawn every pass on coming back: " << shown.frames
                                                       << " frames in a second, " << in_view.frames << " in view";
        } else {
            EXPECT_GE(shown.share, std::min(WAITING_SHARE, in_view.share / 2))
                << "not drawn every pass on coming back: " << shown.share << " % of a core, " << in_view.share
                << " % in view";
        }
        EXPECT_TRUE(halt_box_is(true)) << "no HALT box on coming back: the game was not paused";
        const std::vector<int32_t> back = board_reading::faction_cells(shot, 1);
        std::this_thread::sleep_for(AWAY / 3);
        ASSERT_TRUE(take_shot());
        EXPECT_EQ(board_reading::faction_cells(shot, 1), back) << "the piece moves in the paused game";

        ASSERT_TRUE(desktop_press(session, KEY_P));
        EXPECT_TRUE(halt_box_is(false)) << "P did not resume the game";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, LeavingUnderWaylandDesktop, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
