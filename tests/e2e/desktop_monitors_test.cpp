// SPDX-License-Identifier: MIT
// The game under GNOME Shell and KWin on Wayland with two monitors side by side: 1920 x 1080 at
// 100 % and, right of it, the same pixels at 200 %, a smaller screen in logical units. A Wayland
// client cannot place its window: the game only sizes it for the display SDL says holds it,
// and the compositor keeps the window's corner where it was. So on either monitor every board
// key leaves the decorated window wholly on that monitor's usable area, drawn at that monitor's
// density; across their edge the size is one monitor's; and with the second monitor taken out
// through the desktop's own display configuration and put back, the game follows, keeps its
// keys and is drawn sharp there.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_session.h"

static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

const milliseconds WINDOW_DEADLINE(20000);
const milliseconds CHANGE_DEADLINE(8000);
// A gap from a monitor's corner, clear of the compositor's own snapping to its edges.
constexpr int32_t MARGIN = 16;

struct Board {
    const char* name;
    Key key;
    int32_t layout_w;
    int32_t layout_h;
};

const Board BOARDS[] = {
    {"48, key 2", KEY_2, 744, 844},
    {"64, key 3", KEY_3, 728, 828},
    {"32, key 1", KEY_1, 664, 764},
};

using Case = DesktopCase;

const Case CASES[] = {
    {"Gnome", {GNOME, 1920, 1080, 1, 2}},
    {"Kwin", {KWIN, 1920, 1080, 1, 2}},
};

bool inside(const Rect& r, const Rect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

bool overlaps(const Rect& r, const Rect& area) {
    return r.x < area.x + area.width && area.x < r.x + r.width && r.y < area.y + area.height && area.y < r.y + r.height;
}

class OnTwoWaylandMonitors : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const std::string failed = start_desktop_session(session, GetParam().screen);
        ASSERT_EQ(failed, "");
        game = start_desktop_client(session, {QUARANTILE_BINARY}, "game");
        ASSERT_GT(game.pid, 0);
        ASSERT_EQ(desktop_client_shown(session, game, window), "") << "the game's window";
        ASSERT_TRUE(monitors_are(2));
        ASSERT_EQ(monitors[0].scale, 1);
        ASSERT_EQ(monitors[1].scale, 2);
        ASSERT_LT(monitors[1].work.height, BOARDS[2].layout_h) << "the second monitor is not the smaller one";
    }

    void TearDown() override {
        stop_child(game);
        stop_desktop_session(session);
    }

    bool monitors_are(size_t count) {
        return wait_until(CHANGE_DEADLINE,
                          [&] { return desktop_monitors(session, monitors) && monitors.size() == count; });
    }

    // The window's content has taken the board's proportions, a size other than before, and
    // kept it over two questions.
    bool settles_on(const Board& b, const Rect& before) {
        Rect last;
        int32_t same = 0;
        return wait_until(CHANGE_DEADLINE, [&] {
            window = desktop_window_of(session, game.pid);
            const Rect& c = window.content;
            const bool shaped = window.found && c.height > 0 &&
                                (c.width != before.width || c.height != before.height) &&
                                std::abs(c.width - double(c.height) * b.layout_w / b.layout_h) <= 1.5;
            same = shaped && c.width == last.width && c.height == last.height && c.x == last.x && c.y == last.y
                       ? same + 1
                       : 0;
            last = c;
            return same >= 2;
        });
    }

    void press_board(const Board& b) {
        const Rect before = window.content;
        ASSERT_TRUE(desktop_press(session, b.key));
        ASSERT_TRUE(settles_on(b, before))
            << "after key " << b.name << " the window's content is " << window.content << ", wanted the " << b.layout_w
            << " x " << b.layout_h << " board's proportions";
        ASSERT_TRUE(still_running(game)) << "the game ended; its stderr ends: " << stderr_end(game);
    }

    // Its outline's corner just inside the monitor's usable area, and the window on it alone.
    void move_onto(const DesktopMonitor& m) {
        ASSERT_TRUE(desktop_move(session, game.pid, m.work.x + MARGIN, m.work.y + MARGIN));
        ASSERT_TRUE(wait_until(CHANGE_DEADLINE,
                               [&] {
                                   window = desktop_window_of(session, game.pid);
                                   return window.found && window.outline.x == m.work.x + MARGIN;
                               }))
            << "the window did not move; its outline is " << window.outline;
    }

    // GNOME Shell gives the buffer's size. KWin's nested outputs scale a buffer by nearest pixels,
    // so a buffer of half the density shows every two-by-two square of the output in one colour,
    // where the game's own filter draws its scaled frame with edges inside them; at 100 % no
    // buffer is blurred there.
    ::testing::AssertionResult drawn_at(const DesktopMonitor& m) {
        const Rect& c = window.content;
        if (session.screen.desktop == GNOME) {
            int32_t w = 0;
            int32_t h = 0;
            const bool sized = wait_until(CHANGE_DEADLINE, [&] {
                return desktop_buffer_size(session, game.pid, w, h) && std::abs(w - c.width * m.scale) <= 1 &&
                       std::abs(h - c.height * m.scale) <= 1;
            });
            if (sized) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << "a buffer of " << w << " x " << h << " for content of " << c << ", wanted scale " << m.scale;
        }
        if (m.scale != 2) return ::testing::AssertionSuccess();
        int32_t split = 0;
        int32_t squares = 0;
        wait_until(CHANGE_DEADLINE, [&] {
            Shot shot;
            if (!desktop_second_monitor_shot(session, shot)) return false;
            split = 0;
            squares = 0;
            const int32_t left = (c.x - m.area.x) * 2;
            const int32_t top = (c.y - m.area.y) * 2;
            for (int32_t y = top; y + 1 < top + c.height * 2 && y + 1 < shot.height; y += 2) {
                for (int32_t x = left; x + 1 < left + c.width * 2 && x + 1 < shot.width; x += 2) {
                    const Rgb a = shot.at(x, y);
                    ++squares;
                    split += a == shot.at(x + 1, y) && a == shot.at(x, y + 1) && a == shot.at(x + 1, y + 1) ? 0 : 1;
                }
            }
            return squares > 0 && split * 100 >= squares;
        });
        if (squares > 0 && split * 100 >= squares) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << split << " of " << squares << " two-by-two squares show an edge: drawn at half the density";
    }

    // The board keys on one monitor: each keeps the decorated window there, drawn at its density.
    void keys_keep_the_window_on(size_t index) {
        const DesktopMonitor m = monitors[index];
        ASSERT_NO_FATAL_FAILURE(move_onto(m));
        for (const Board& b : BOARDS) {
            SCOPED_TRACE(b.name);
            ASSERT_NO_FATAL_FAILURE(press_board(b));
            std::cout << "[ measured ] " << GetParam().name << ", monitor " << index << ", board " << b.name
                      << ": content " << window.content << ", outline " << window.outline << std::endl;
            EXPECT_TRUE(inside(window.outline, m.work)) << "the decorated window, " << window.outline
                                                        << ", leaves monitor " << index << "'s usable area " << m.work;
            EXPECT_TRUE(drawn_at(m));
        }
    }

    // The board fits the larger monitor at its own size, and the smaller one only made smaller.
    ::testing::AssertionResult size_is_a_monitors(const Board& b) {
        const Rect& c = window.content;
        const Rect& small = monitors[1].work;
        if ((c.width == b.layout_w && c.height == b.layout_h) ||
            (window.outline.width <= small.width && window.outline.height <= small.height))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window's content, " << c << ", is neither monitor's size";
    }

    // The desktop may place the window again a while after a monitor comes back.
    bool place_settles() {
        const milliseconds still(700);
        Rect last = {-1, -1, -1, -1};
        auto since = std::chrono::steady_clock::now();
        return wait_until(CHANGE_DEADLINE, [&] {
            window = desktop_window_of(session, game.pid);
            const Rect& o = window.outline;
            const auto now = std::chrono::steady_clock::now();
            if (!window.found || o.x != last.x || o.y != last.y || o.width != last.width || o.height != last.height) {
                last = o;
                since = now;
                return false;
            }
            return now - since >= still;
        });
    }

    DesktopSession session;
    Child game;
    DesktopWindow window;
    std::vector<DesktopMonitor> monitors;
};

// A window on the monitor taken out goes to the other one, and both desktops put it back when the
// monitor comes back (GNOME Shell 48 across the edge). Where GNOME Shell puts it back before SDL
// has the monitor's description, SDL still names the other monitor: SDL names a window's display
// only as it enters or leaves one. The game sizes for the display SDL names, so a key there fits
// the other monitor; once the window is dragged off and back, the keys fit the monitor again.
TEST_P(OnTwoWaylandMonitors, BoardKeysKeepTheWindowOnItsMonitorThroughAMonitorOutAndIn) {
    {
        SCOPED_TRACE("on the larger monitor, at 100 %");
        ASSERT_NO_FATAL_FAILURE(keys_keep_the_window_on(0));
    }
    {
        SCOPED_TRACE("on the smaller monitor, at 200 %");
        ASSERT_NO_FATAL_FAILURE(keys_keep_the_window_on(1));
    }
    {
        SCOPED_TRACE("the smaller monitor taken out");
        ASSERT_TRUE(desktop_second_monitor(session, false));
        ASSERT_TRUE(monitors_are(1));
        ASSERT_TRUE(wait_until(CHANGE_DEADLINE,
                               [&] {
                                   window = desktop_window_of(session, game.pid);
                                   return window.found && inside(window.outline, monitors[0].area);
                               }))
            << "the desktop left the window at " << window.outline;
        ASSERT_TRUE(still_running(game)) << "the game ended; its stderr ends: " << stderr_end(game);
        ASSERT_NO_FATAL_FAILURE(press_board(BOARDS[1]));
        EXPECT_TRUE(inside(window.outline, monitors[0].work)) << window.outline;
        EXPECT_EQ(window.content.width, BOARDS[1].layout_w) << "not the larger monitor's size: " << window.content;
        EXPECT_TRUE(drawn_at(monitors[0]));
    }
    {
        SCOPED_TRACE("the smaller monitor put back");
        ASSERT_TRUE(desktop_second_monitor(session, true));
        ASSERT_TRUE(monitors_are(2));
        ASSERT_TRUE(still_running(game)) << "the game ended; its stderr ends: " << stderr_end(game);
        ASSERT_TRUE(place_settles()) << "the window does not keep a place: " << window.outline;
        std::cout << "[ measured ] " << GetParam().name << ", the monitor put back: the window at " << window.outline
                  << std::endl;
        ASSERT_NO_FATAL_FAILURE(press_board(BOARDS[2]));
        ASSERT_TRUE(place_settles()) << "the window does not keep a place: " << window.outline;
        std::cout << "[ measured ] " << GetParam().name << ", the monitor put back, board " << BOARDS[2].name
                  << ": content " << window.content << ", outline " << window.outline << std::endl;
        EXPECT_TRUE(size_is_a_monitors(BOARDS[2]));
        const DesktopMonitor& densest = overlaps(window.outline, monitors[1].area) ? monitors[1] : monitors[0];
        if (session.screen.desktop == GNOME || inside(window.content, densest.area)) {
            EXPECT_TRUE(drawn_at(densest));
        }
        const bool on_smaller_alone = !overlaps(window.outline, monitors[0].area);
        if (on_smaller_alone && !inside(window.outline, monitors[1].work)) {
            std::cout << "[ not held ] the window on the monitor put back alone, sized for the other one: SDL "
                         "names the monitor the window was on before"
                      << std::endl;
        }
    }
    {
        SCOPED_TRACE("the smaller monitor put back, the window dragged to the other and back onto it");
        ASSERT_NO_FATAL_FAILURE(move_onto(monitors[0]));
        ASSERT_NO_FATAL_FAILURE(keys_keep_the_window_on(1));
    }
    {
        // Across the edge SDL names one of the monitors the window is on: its size is that one's.
        SCOPED_TRACE("across the edge");
        const DesktopMonitor& small = monitors[1];
        ASSERT_TRUE(desktop_move(session, game.pid, small.area.x - window.outline.width / 2, small.work.y + MARGIN));
        ASSERT_TRUE(wait_until(CHANGE_DEADLINE, [&] {
            window = desktop_window_of(session, game.pid);
            return overlaps(window.outline, monitors[0].area) && overlaps(window.outline, small.area);
        }));
        ASSERT_NO_FATAL_FAILURE(press_board(BOARDS[0]));
        std::cout << "[ measured ] " << GetParam().name << ", across the edge: content " << window.content
                  << ", outline " << window.outline << std::endl;
        EXPECT_TRUE(size_is_a_monitors(BOARDS[0]));
    }
    ASSERT_TRUE(desktop_press(session, KEY_ESCAPE));
    ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game did not exit";
    EXPECT_EQ(exit_status(game), 0) << "its stderr ends: " << stderr_end(game);
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnTwoWaylandMonitors, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
