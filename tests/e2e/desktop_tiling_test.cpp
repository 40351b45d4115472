// SPDX-License-Identifier: MIT
// The player maximises the game or tiles it to half the screen under GNOME Shell and KWin on
// Wayland. The window is not resizable by the user, so the desktop refuses; should it take the
// window anyway, the whole frame is drawn within a second in the window it gives, and a restore
// gives the game its own size back. A resizable window of another program, placed the same ways
// first, shows that the desktop heard each ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "frame_colours.h"

static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

const milliseconds WINDOW_DEADLINE(20000);
const milliseconds CHANGE_DEADLINE(8000);
// After the desktop's change the frame must fit the window within this.
const milliseconds FIT_DEADLINE(1000);

constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;
// How far a scaled one-pixel line must come toward its colour (desktop_window_test.cpp says why).
constexpr double LINE_SHARE = 0.3;

struct Layout {
    Key key;
    int32_t window_w;
    int32_t window_h;
    int32_t board_px;
};
constexpr Layout FIRST = {KEY_1, 664, 764, 640};
constexpr Layout BOARD_48 = {KEY_2, 744, 844, 720};

struct Way {
    const char* name;
    Placing placing;
};
const Way WAYS[] = {
    {"maximised", PLACE_MAXIMISED},
    {"tiled to the left half", PLACE_LEFT_HALF},
    {"tiled to the right half", PLACE_RIGHT_HALF},
};

using Case = DesktopCase;

const Case CASES[] = {
    {"Gnome", {GNOME, 1920, 1080, 1}},
    {"Kwin", {KWIN, 1920, 1080, 1}},
};

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool same_size(const Rect& a, const Rect& b) { return a.width == b.width && a.height == b.height; }

struct Probe {
    const char* what;
    double x;  // in the layout's window coordinates, the pixel's middle
    double y;
    Rgb colour;
    bool line;  // one pixel wide, between colours of its own; else inside a plain area
};

std::vector<Probe> frame_probes(const Layout& l) {
    const int32_t right = BOARD_X + l.board_px;
    const int32_t bottom = BOARD_Y + l.board_px;
    const int32_t middle = BOARD_Y + l.board_px / 2;
    return {
        {"frame, top-left corner", BOARD_X - 0.5, BOARD_Y - 0.5, BOARD_FRAME, true},
        {"frame, top-right corner", right + 0.5, BOARD_Y - 0.5, BOARD_FRAME, true},
        {"frame, bottom-left corner", BOARD_X - 0.5, bottom + 0.5, BOARD_FRAME, true},
        {"board, inside the bottom-right corner", right - 2.5, bottom - 2.5, BOARD_BACKGROUND, false},
        {"window, left of the board", BOARD_X - 5.5, middle + 0.5, BACKGROUND, false},
        {"window, right of the board", l.window_w - 4.5, middle + 0.5, BACKGROUND, false},
    };
}

// Within a pixel either way of where the layout's largest fit, centred in the content, puts it.
bool shows_near(const Shot& shot, int32_t x, int32_t y, const Probe& p, bool scaled) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t px = x + dx;
            const int32_t py = y + dy;
            if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
            const Rgb c = shot.at(px, py);
            if (!scaled && lit_or_dimmed(c, p.colour)) return true;
            if (scaled && p.line && share_toward(c, BACKGROUND, p.colour) >= LINE_SHARE) return true;
            if (scaled && !p.line && nearest_is(c, p.colour, {BACKGROUND, BOARD_FRAME, BOARD_BACKGROUND, GRID}))
                return true;
        }
    }
    return false;
}

class TilingUnderWaylandDesktop : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_EQ(start_desktop_session(session, GetParam().screen), "");
        ASSERT_TRUE(desktop_work_area(session, work_area)) << "could not ask the desktop for its work area";
    }

    void TearDown() override {
        stop_child(other);
        stop_child(game);
        stop_desktop_session(session);
    }

    // The window, read until two reads agree; false if it never does within the deadline.
    bool window_settles(pid_t pid, const milliseconds deadline) {
        DesktopWindow last;
        return wait_until(deadline, [&] {
            window = desktop_window_of(session, pid);
            const bool kept = window.found && last.found && same_size(window.content, last.content) &&
                              same_size(window.outline, last.outline) && window.content.x == last.content.x &&
                              window.content.y == last.content.y;
            last = window;
            return kept;
        });
    }

    // Shots until every probe has shown its colour (a shot may catch either scanline phase),
    // each in the window as the desktop then has it; within the deadline from `since`.
    ::testing::AssertionResult frame_whole_in_window(const Layout& l, const Clock::time_point since,
                                                     const milliseconds deadline) {
        const std::vector<Probe> probes = frame_probes(l);
        std::vector<bool> seen(probes.size(), false);
        Shot shot;
        std::ostringstream last;
        bool whole = false;
        while (!whole && Clock::now() - since < deadline) {
            window = desktop_window_of(session, game.pid);
            if (!window.found || !desktop_screenshot(session, shot)) continue;
            const Rect& c = window.content;
            if (!inside(c, window.outline) || !inside(window.outline, work_area)) {
                std::fill(seen.begin(), seen.end(), false);
                last.str("");
                last << "the content " << c << " is not inside the window " << window.outline
                     << " inside the work area " << work_area;
                continue;
            }
            const double s = std::min(double(c.width) / l.window_w, double(c.height) / l.window_h);
            const double x0 = c.x + (c.width - l.window_w * s) / 2;
            const double y0 = c.y + (c.height - l.window_h * s) / 2;
            const bool scaled = c.width != l.window_w || c.height != l.window_h;
            whole = true;
            last.str("");
            for (size_t i = 0; i < probes.size(); ++i) {
                const int32_t x = int32_t(x0 + probes[i].x * s);
                const int32_t y = int32_t(y0 + probes[i].y * s);
                seen[i] = seen[i] || shows_near(shot, x, y, probes[i], scaled);
                whole = whole && seen[i];
                if (!seen[i]) last << "\n  " << probes[i].what << " not shown at (" << x << ", " << y << ")";
            }
        }
        if (whole) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "within " << deadline.count() << " ms, in the window's content "
                                             << window.content << ": " << last.str();
    }

    ::testing::AssertionResult fixed_for_the_player() {
        bool resizable = true;
        if (!desktop_lets_resize(session, game.pid, resizable))
            return ::testing::AssertionFailure() << "could not ask the desktop";
        if (resizable) return ::testing::AssertionFailure() << "the desktop lets the player resize the window";
        return ::testing::AssertionSuccess();
    }

    // Where the desktop puts a window it lets take the whole work area or half of it.
    Rect area_of(const Placing placing) const {
        Rect r = work_area;
        if (placing == PLACE_MAXIMISED) return r;
        r.width = work_area.width / 2;
        if (placing == PLACE_RIGHT_HALF) r.x = work_area.x + work_area.width - r.width;
        return r;
    }

    // A resizable window, placed each way at the player's ask, has the area the desktop gives.
    ::testing::AssertionResult desktop_places_a_resizable_window() {
        other = start_desktop_client(session, {RESIZABLE_WINDOW_BINARY}, "resizable");
        const std::string failed = other.pid > 0 ? desktop_client_shown(session, other, window) : "not started";
        if (!failed.empty()) return ::testing::AssertionFailure() << "the resizable window: " << failed;
        for (const Way& way : WAYS) {
            const Rect wanted = area_of(way.placing);
            // A half of an odd width, and a decoration's own rounding.
            constexpr int32_t SLACK = 2;
            if (!desktop_place(session, way.placing, true)) return ::testing::AssertionFailure() << "could not ask";
            const bool placed = wait_until(CHANGE_DEADLINE, [&] {
                window = desktop_window_of(session, other.pid);
                const Rect& o = window.outline;
                return window.found && std::abs(o.x - wanted.x) <= SLACK && std::abs(o.y - wanted.y) <= SLACK &&
                       std::abs(o.width - wanted.width) <= SLACK && std::abs(o.height - wanted.height) <= SLACK;
            });
            if (!placed)
                return ::testing::AssertionFailure()
                       << "the resizable window " << way.name << " is " << window.outline << ", wanted " << wanted;
        }
        stop_child(other);
        return ::testing::AssertionSuccess();
    }

    DesktopSession session;
    Rect work_area;
    Child game;
    Child other;
    DesktopWindow window;
};

TEST_P(TilingUnderWaylandDesktop, MaximisedOrTiledTheFrameIsDrawnWholeInTheWindowGiven) {
    ASSERT_TRUE(desktop_places_a_resizable_window());
    game = start_desktop_client(session, {QUARANTILE_BINARY}, "game");
    ASSERT_GT(game.pid, 0);
    ASSERT_EQ(desktop_client_shown(session, game, window), "") << "the game's window";
    ASSERT_TRUE(window_settles(game.pid, CHANGE_DEADLINE));
    const DesktopWindow own = window;
    ASSERT_TRUE(same_size(own.content, {0, 0, FIRST.window_w, FIRST.window_h})) << own.content;
    EXPECT_TRUE(fixed_for_the_player());
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(desktop_place(session, way.placing, true));
        const Clock::time_point asked = Clock::now();
        EXPECT_TRUE(frame_whole_in_window(FIRST, asked, FIT_DEADLINE));
        ASSERT_TRUE(window_settles(game.pid, CHANGE_DEADLINE));
        const bool taken = !same_size(window.content, own.content);
        std::cout << "[ measured ] " << way.name << ": " << (taken ? "taken, " : "refused, ") << "content "
                  << window.content << ", outline " << window.outline << std::endl;
        if (!taken) continue;
        // A window the desktop took after all: checked again settled, then given back.
        EXPECT_TRUE(frame_whole_in_window(FIRST, Clock::now(), FIT_DEADLINE));
        ASSERT_TRUE(desktop_place(session, way.placing, false));
        EXPECT_TRUE(wait_until(CHANGE_DEADLINE,
                               [&] {
                                   window = desktop_window_of(session, game.pid);
                                   return window.found && same_size(window.content, own.content);
                               }))
            << "not the game's own size after the restore: " << window.content;
        EXPECT_TRUE(frame_whole_in_window(FIRST, Clock::now(), FIT_DEADLINE));
    }
    EXPECT_TRUE(fixed_for_the_player());
    // The board keys still size the window.
    for (const Layout& l : {BOARD_48, FIRST}) {
        ASSERT_TRUE(desktop_press(session, l.key));
        EXPECT_TRUE(wait_until(CHANGE_DEADLINE,
                               [&] {
                                   window = desktop_window_of(session, game.pid);
                                   return window.found && same_size(window.content, {0, 0, l.window_w, l.window_h});
                               }))
            << "after the board key the window's content is " << window.content;
        EXPECT_TRUE(frame_whole_in_window(l, Clock::now(), CHANGE_DEADLINE));
    }
    ASSERT_TRUE(desktop_press(session, KEY_ESCAPE));
    ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE));
    EXPECT_EQ(exit_status(game), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, TilingUnderWaylandDesktop, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
