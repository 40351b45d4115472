// SPDX-License-Identifier: MIT
// The real game under a real window manager (openbox) on screens of several sizes:
// the whole window, title bar included, stays on the screen, and the frame fills it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "board_reading.h"
#include "cpu_use.h"
#include "frame_checks.h"
#include "frame_colours.h"
#include "frame_watch.h"
#include "x_session.h"

namespace {

// Openbox's default theme: a 20-pixel title bar and a 1-pixel border.
constexpr FrameExtents OPENBOX_EXTENTS = {1, 1, 20, 1};

// Scaled smoothly by s, a one-pixel line keeps at least 1 - 1 / 2s of its colour in its
// nearest row: a sixth at the smallest scale here (0.6, on 640 x 480), less a sixth of that
// where the scanlines dim it.
constexpr double EDGE_SHARE = 0.1;
constexpr double INK_SHARE = 0.3;

using frame_checks::Board;
using frame_checks::BOARDS;
using frame_checks::CHANGE_DEADLINE;
using frame_checks::START_DEADLINE;
using frame_checks::STEPS;

struct Screen {
    const char* name;
    const char* geometry;
    int32_t width;
    int32_t height;
    int32_t window[STEPS][2];  // the window's inside after each step
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

const Screen SCREENS[] = {
    {"large_1920x1200", "1920x1200x24", 1920, 1200, {{664, 764}, {744, 844}, {728, 828}, {664, 764}}},
    {"laptop_1366x768", "1366x768x24", 1366, 768, {{649, 747}, {658, 747}, {656, 747}, {649, 747}}},
    {"screen_1440x900", "1440x900x24", 1440, 900, {{664, 764}, {744, 844}, {728, 828}, {664, 764}}},
    {"small_640x480", "640x480x24", 640, 480, {{398, 459}, {404, 459}, {403, 459}, {398, 459}}},
};

// The game on a server under openbox, for the fixtures below to start and stop.
class GameUnderOpenbox {
protected:
    void stop_all() {
        stop_child(game);
        stop_child(manager);
        stop_x_server(server);
        remove_folder(folder);
    }

    void start_game(const EnvEdits& more = {}) {
        EnvEdits env = {{"DISPLAY", server.display},
                        {"SDL_VIDEODRIVER", "x11"},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"ASAN_OPTIONS", "detect_leaks=0"}};
        env.insert(env.end(), more.begin(), more.end());
        game = start_child({QUARANTILE_BINARY}, env, folder, "game");
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(wait_until(START_DEADLINE,
                               [&] {
                                   window = find_managed_window_of(server.connection, game.pid);
                                   return window != 0 && shows_the_game(server.connection, window);
                               }))
            << (window == 0 ? "no managed window for the game" : "the game never drew in its managed window")
            << "; stderr: " << read_file(game.err_path);
    }

    void press(const char* key) {
        ASSERT_EQ(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window), "key", key},
                              {{"DISPLAY", server.display}},
                              CHANGE_DEADLINE),
                  0);
    }

    void quit_with_escape() {
        ASSERT_NO_FATAL_FAILURE(press("Escape"));
        ASSERT_TRUE(wait_for_exit(game, START_DEADLINE));
        EXPECT_EQ(exit_status(game), 0);
    }

    XServer server;
    Child manager;
    Child game;
    std::string folder;
    Window window = 0;
    Shot shot;
};

class UnderWindowManager : public ::testing::TestWithParam<Screen>, protected GameUnderOpenbox {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_x_server(server, GetParam().geometry)) << "Xvfb did not start";
        ASSERT_TRUE(start_window_manager(server, manager)) << "openbox did not start: " << read_file(manager.err_path);
        folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { stop_all(); }

    // The inside's size, and the whole decorated window within the screen. On failure, every
    // place and size the window passed through while it was watched.
    ::testing::AssertionResult settles(int32_t width, int32_t height) {
        int32_t w = 0, h = 0, x = 0, y = 0;
        FrameExtents e = {};
        std::ostringstream trail;
        std::array<int32_t, 4> last = {-1, -1, -1, -1};
        const bool settled = wait_until(CHANGE_DEADLINE, [&] {
            if (!window_size(server.connection, window, w, h) || !window_origin(server.connection, window, x, y) ||
                !frame_extents(server.connection, window, e))
                return false;
            const std::array<int32_t, 4> now = {w, h, x, y};
            if (now != last) trail << " " << w << "x" << h << " at (" << x << ", " << y << ")";
            last = now;
            const bool inside = x - e.left >= 0 && y - e.top >= 0 && x + w + e.right <= GetParam().width &&
                                y + h + e.bottom <= GetParam().height;
            return w == width && h == height && inside;
        });
        if (settled) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "inside " << w << "x" << h << " at (" << x << ", " << y << "), frame " << e.left << "/" << e.right
               << "/" << e.top << "/" << e.bottom << "; wanted " << width << "x" << height << " with the frame within "
               << GetParam().width << "x" << GetParam().height << "; seen:" << trail.str();
    }

    // Takes shots until one satisfies the check.
    template <typename Check>
    bool some_shot(Check check) {
        return wait_until(CHANGE_DEADLINE, [&] { return screenshot(server.connection, window, shot) && check(); });
    }

    // The header band's colour near (x, y): lit or dimmed, and where it is scaled smoothly at
    // the window's edge, blended with the margin at most half way.
    bool band_near(int32_t x, int32_t y, int32_t reach) const {
        for (int32_t dy = -reach; dy <= reach; ++dy) {
            for (int32_t dx = -reach; dx <= reach; ++dx) {
                const int32_t px = x + dx;
                const int32_t py = y + dy;
                if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
                const double share = share_toward(shot.at(px, py), BACKGROUND, PANEL);
                if (share >= 0.5 && share <= 1.1) return true;
            }
        }
        return false;
    }

    // Walks from (x, y) in steps of (dx, dy) to the first pixel that has come EDGE_SHARE of the
    // way from the window's background toward the board's frame; true if it lies within a pixel
    // of `want`. Scaled down smoothly, the one-pixel frame blends with the grid line beside it.
    bool board_edge_near(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t want, int32_t& found) const {
        found = -1;
        while (x >= 0 && y >= 0 && x < shot.width && y < shot.height &&
               share_toward(shot.at(x, y), BACKGROUND, BOARD_FRAME) < EDGE_SHARE) {
            x += dx;
            y += dy;
        }
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return false;
        found = dx != 0 ? x : y;
        return found >= want - 1 && found <= want + 1;
    }

    // The frame drawn at the window's scale: the header band across the whole width, the
    // board's left and bottom edges and the key hint's rows where the scale puts them.
    void expect_frame_fills(const Board& board, int32_t w, int32_t h) {
        const double scale = std::min(static_cast<double>(w) / board.layout_w, static_cast<double>(h) / board.layout_h);
        // Centred: what the scaled frame leaves over is shared between the two sides.
        const int32_t left = (w - static_cast<int32_t>(board.layout_w * scale)) / 2;
        const int32_t top = (h - static_cast<int32_t>(board.layout_h * scale)) / 2;
        const auto at_x = [&](int32_t x) { return left + static_cast<int32_t>(x * scale); };
        const auto at_y = [&](int32_t y) { return top + static_cast<int32_t>(y * scale); };
        EXPECT_TRUE(some_shot([&] { return band_near(0, 2, 1) && band_near(w - 1, 2, 1); }))
            << "the header band does not span the window: " << shot.at(0, 2) << " at its left, " << shot.at(w - 1, 2)
            << " at its right";
        int32_t found = -1;
        const int32_t middle_row = at_y(84 + board.board_px / 2);
        EXPECT_TRUE(some_shot([&] { return board_edge_near(0, middle_row, 1, 0, at_x(11), found); }))
            << "the board's left edge in row " << middle_row << " is at x " << found << ", wanted " << at_x(11);
        const int32_t bottom_edge = at_y(84 + board.board_px);
        EXPECT_TRUE(some_shot([&] { return board_edge_near(w / 2, bottom_edge + 3, 0, -1, bottom_edge, found); }))
            << "the board's bottom edge in column " << w / 2 << " is at y " << found << ", wanted " << bottom_edge;

        const int32_t hint_top = at_y(board.layout_h - 20) - 1;
        const int32_t hint_bottom = at_y(board.layout_h - 12) + 1;
        int32_t ink = 0;
        int32_t stray = 0;
        EXPECT_TRUE(some_shot([&] {
            ink = 0;
            stray = 0;
            for (int32_t y = bottom_edge + 2; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    if (share_toward(shot.at(x, y), BACKGROUND, DIM_TEXT) < INK_SHARE) continue;
                    if (y >= hint_top && y <= hint_bottom) {
                        ink += 1;
                    } else {
                        stray += 1;
                    }
                }
            }
            return ink > 100 && stray == 0;
        })) << "key hint: "
            << ink << " ink pixels in rows " << hint_top << " to " << hint_bottom << ", " << stray
            << " elsewhere below the board";
    }
};

// After each size change the window keeps its place unless its frame would leave the
// screen; then it moves just far enough (on these screens only ever up).
TEST_P(UnderWindowManager, TheWholeWindowStaysOnTheScreenAndTheFrameFillsIt) {
    const Screen& screen = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_game());
    int32_t last_x = 0;
    int32_t last_y = 0;
    for (size_t i = 0; i < STEPS; ++i) {
        const Board& board = BOARDS[i];
        SCOPED_TRACE(std::string("step ") + std::to_string(i) + ", key " + board.key);
        if (i > 0) {
            ASSERT_NO_FATAL_FAILURE(press(board.key));
        }
        const int32_t w = screen.window[i][0];
        const int32_t h = screen.window[i][1];
        ASSERT_TRUE(settles(w, h));
        FrameExtents e = {};
        ASSERT_TRUE(frame_extents(server.connection, window, e));
        ASSERT_EQ(e.top, OPENBOX_EXTENTS.top) << "the expected sizes assume openbox's default theme";
        ASSERT_EQ(e.left + e.right + e.bottom, OPENBOX_EXTENTS.left + OPENBOX_EXTENTS.right + OPENBOX_EXTENTS.bottom);
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(window_origin(server.connection, window, x, y));
        if (i > 0) {
            EXPECT_EQ(x, last_x) << "the window moved sideways";
            const bool would_leave = last_y + h + e.bottom > screen.height;
            EXPECT_EQ(y, would_leave ? screen.height - h - e.bottom : last_y)
                << (would_leave ? "not moved up just far enough" : "moved although it fitted where it was");
        }
        last_x = x;
        last_y = y;
        expect_frame_fills(board, w, h);
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

// The player puts the window in a corner; a larger board pushes it out of the corner
// just far enough, a smaller one leaves it where it is.
TEST_P(UnderWindowManager, AWindowMovedByThePlayerStaysWhereItWasLeft) {
    const Screen& screen = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_game());
    const int32_t w = screen.window[0][0];
    const int32_t h = screen.window[0][1];
    ASSERT_TRUE(settles(w, h));
    FrameExtents e = {};
    ASSERT_TRUE(frame_extents(server.connection, window, e));

    struct Corner {
        const char* name;
        int32_t x;  // where the window's inside goes, its frame then touching the corner
        int32_t y;
    } corners[] = {
        {"top left", e.left, e.top},
        {"bottom right", screen.width - w - e.right, screen.height - h - e.bottom},
    };
    for (const Corner& corner : corners) {
        SCOPED_TRACE(corner.name);
        // xdotool places the frame, as a player's drag would.
        ASSERT_EQ(run_command({"xdotool",
                               "windowmove",
                               "--sync",
                               std::to_string(window),
                               std::to_string(corner.x - e.left),
                               std::to_string(corner.y - e.top)},
                              {{"DISPLAY", server.display}},
                              CHANGE_DEADLINE),
                  0);
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(wait_until(
            CHANGE_DEADLINE,
            [&] { return window_origin(server.connection, window, x, y) && x == corner.x && y == corner.y; }))
            << "the window manager put the window at (" << x << ", " << y << ")";
        // A player's key comes long after the window manager has told the game where its
        // window went; a loaded X server may let the test's key overtake that notice.
        ASSERT_TRUE(window_manager_caught_up(server.connection, CHANGE_DEADLINE))
            << "the window manager did not answer a request for frame extents";

        ASSERT_NO_FATAL_FAILURE(press("2"));
        const int32_t w2 = screen.window[1][0];
        const int32_t h2 = screen.window[1][1];
        ASSERT_TRUE(settles(w2, h2));
        // The size and the move reach the window manager one after the other.
        const int32_t x2 = std::min(corner.x, screen.width - w2 - e.right);
        const int32_t y2 = std::min(corner.y, screen.height - h2 - e.bottom);
        wait_until(CHANGE_DEADLINE,
                   [&] { return window_origin(server.connection, window, x, y) && x == x2 && y == y2; });
        EXPECT_EQ(x, x2) << "48: x";
        EXPECT_EQ(y, y2) << "48: y";

        ASSERT_NO_FATAL_FAILURE(press("1"));
        ASSERT_TRUE(settles(w, h));
        ASSERT_TRUE(window_origin(server.connection, window, x, y));
        EXPECT_EQ(x, x2) << "32: x";
        EXPECT_EQ(y, y2) << "32: y";
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

INSTANTIATE_TEST_SUITE_P(Screens, UnderWindowManager, ::testing::ValuesIn(SCREENS),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// Two monitors side by side, as a laptop's 1080p screen beside a 4K one, in one X screen; the
// game at twice the layout (GDK_SCALE), which only the large monitor holds whole.
constexpr Monitor SMALL = {1920, 1080};
constexpr Monitor LARGE = {3840, 2160};
constexpr int32_t LARGE_X = SMALL.width;

struct MonitorArea {
    int32_t x, y, w, h;
};
constexpr MonitorArea AREAS[] = {{0, 0, SMALL.width, SMALL.height}, {LARGE_X, 0, LARGE.width, LARGE.height}};

// Where the player leaves the window (its inside's top-left) before a board key, after it has
// been given the board before on a monitor wholly. The key is to leave it wholly on the
// monitor it is on as the key comes, by the centre of its outline as SDL judges it, fitted to
// that monitor.
struct MonitorCase {
    const char* name;
    int32_t from;  // the monitor the window is given key_before on
    const char* key_before;
    int32_t x, y;
    const char* key;
    int32_t monitor;
    int32_t w, h;  // the window's inside after the key
    // Where the centre lies on no monitor, SDL 3 may keep the display the window was on last:
    // the window is then wholly on that one, fitted to it (-1: no other is right).
    int32_t other_monitor;
    int32_t other_w, other_h;
};

// The small monitor holds 1059 rows under openbox's title bar and border; its boards are 920, 933
// and 931 wide there. A centre 40 pixels past the edge, on either side:
const MonitorCase MONITOR_CASES[] = {
    // 1488 x 1688 on the large monitor; 1328 x 1528 would put its centre on the small one.
    {"across the edge, on the large one, a smaller board",
     1,
     "2",
     LARGE_X - 1488 / 2 + 40,
     100,
     "1",
     1,
     1328,
     1528,
     -1,
     0,
     0},
    {"across the edge, on the small one, a larger board",
     0,
     "1",
     LARGE_X - 920 / 2 - 40,
     21,
     "2",
     0,
     933,
     1059,
     -1,
     0,
     0},
    // Nearer the small monitor than the large one, where SDL 2 takes it.
    {"below the small monitor, where no monitor shows", 1, "1", 200, 700, "3", 0, 931, 1059, 1, 1456, 1656},
};

class OnTwoMonitors : public ::testing::Test, protected GameUnderOpenbox {
protected:
    void TearDown() override { stop_all(); }
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "Xorg takes a configuration of the test's own from root only";
        ASSERT_TRUE(start_x_server_of_monitors(server, {SMALL, LARGE}))
            << "Xorg on its dummy driver did not start with two outputs: " << read_file(server.folder + "/xorg.log");
        ASSERT_TRUE(start_window_manager(server, manager)) << "openbox did not start: " << read_file(manager.err_path);
        folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
    }

    bool move_to(int32_t x, int32_t y, const FrameExtents& e) {
        return run_command({"xdotool",
                            "windowmove",
                            "--sync",
                            std::to_string(window),
                            std::to_string(x - e.left),
                            std::to_string(y - e.top)},
                           {{"DISPLAY", server.display}},
                           CHANGE_DEADLINE) == 0 &&
               window_manager_caught_up(server.connection, CHANGE_DEADLINE);
    }

    // The inside's size, and the whole decorated window on the case's monitor (or its other).
    ::testing::AssertionResult settles_on(const MonitorCase& c) {
        const MonitorArea& m = AREAS[c.monitor];
        const int32_t width = c.w;
        const int32_t height = c.h;
        int32_t w = 0, h = 0, x = 0, y = 0;
        FrameExtents e = {};
        const auto wholly_on = [&](const MonitorArea& a, const int32_t want_w, const int32_t want_h) {
            const bool inside =
                x - e.left >= a.x && y - e.top >= a.y && x + w + e.right <= a.x + a.w && y + h + e.bottom <= a.y + a.h;
            return w == want_w && h == want_h && inside;
        };
        const bool settled = wait_until(CHANGE_DEADLINE, [&] {
            if (!window_size(server.connection, window, w, h) || !window_origin(server.connection, window, x, y) ||
                !frame_extents(server.connection, window, e))
                return false;
            return wholly_on(m, width, height) ||
                   (c.other_monitor >= 0 && wholly_on(AREAS[c.other_monitor], c.other_w, c.other_h));
        });
        if (settled) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "inside " << w << "x" << h << " at (" << x << ", " << y << "), frame " << e.left << "/" << e.right
               << "/" << e.top << "/" << e.bottom << "; wanted " << width << "x" << height
               << " wholly on the monitor at (" << m.x << ", " << m.y << ") of " << m.w << "x" << m.h;
    }
};

// SDL sees each output as a display, and the window fit's rule holds on each as on one screen.
TEST_F(OnTwoMonitors, ABoardKeyKeepsTheWindowWhollyOnOneMonitor) {
    ASSERT_NO_FATAL_FAILURE(start_game({{"GDK_SCALE", "2"}}));
    for (const MonitorCase& c : MONITOR_CASES) {
        SCOPED_TRACE(c.name);
        FrameExtents e = {};
        ASSERT_TRUE(frame_extents(server.connection, window, e));
        ASSERT_TRUE(move_to(AREAS[c.from].x + 100, e.top, e)) << "could not move the window onto its monitor";
        ASSERT_NO_FATAL_FAILURE(press(c.key_before));
        const bool small = c.from == 0;
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_TRUE(
            wait_until(CHANGE_DEADLINE,
                       [&] { return window_size(server.connection, window, w, h) && (small ? h == 1059 : h > 1059); }))
            << "the board before is " << w << "x" << h;
        ASSERT_TRUE(move_to(c.x, c.y, e)) << "could not leave the window where the case puts it";
        ASSERT_NO_FATAL_FAILURE(press(c.key));
        EXPECT_TRUE(settles_on(c));
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

const milliseconds AWAY(3000);
// A frame on coming back follows within a pass or a wait for SDL's events.
const milliseconds AT_ONCE(1000);
const milliseconds CLEAR_DEADLINE(20000);

// The player leaves the window and comes back: the game pauses as P pauses it, the piece stays
// where it was while they are away and after, and P resumes the game. On the large screen the
// window is the layout's own size, so the shots read the board at one to one.
class LeavingTheWindow : public UnderWindowManager {
protected:
    void TearDown() override {
        stop_watching_frames(frames);
        if (other != 0) XDestroyWindow(server.connection, other);
        UnderWindowManager::TearDown();
    }

    bool xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_command(argv, {{"DISPLAY", server.display}}, CHANGE_DEADLINE) == 0;
    }

    // A plain window of the test's own, for the window manager to give the focus to.
    void open_other_window() {
        other = open_managed_window(server.connection, CHANGE_DEADLINE);
        ASSERT_NE(other, 0U) << "openbox did not manage the other window";
    }

    std::vector<int32_t> cells() const { return board_reading::faction_cells(shot, 1); }

    std::vector<int32_t> piece_with_game_stopped() {
        const std::vector<int32_t> seen = board_reading::piece_with_game_stopped(
            game.pid, CLEAR_DEADLINE, [&] { return screenshot(server.connection, window, shot); }, shot, 1);
        EXPECT_TRUE(board_reading::piece_clear(seen)) << "the piece never stood clear of the HALT box's place";
        return seen;
    }

    bool halt_box_is(bool up) {
        return some_shot([&] { return board_reading::halt_box_shown(shot, 1) == up; });
    }

    bool draws_at_once() { return watch_frames(server.connection, window, frames) && drawn_within(frames, AT_ONCE); }

    Window other = 0;
    FrameWatch frames;
};

TEST_P(LeavingTheWindow, PausesTheGameUntilThePlayerPressesP) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ASSERT_NO_FATAL_FAILURE(open_other_window());
    const std::vector<std::string> activate = {"windowactivate", "--sync", std::to_string(window)};
    const struct {
        const char* name;
        std::vector<std::string> leave;
        std::vector<std::string> come_back;
        bool seen_while_away;
    } ways[] = {
        {"focus to another window", {"windowactivate", "--sync", std::to_string(other)}, activate, true},
        {"minimised", {"windowminimize", "--sync", std::to_string(window)}, activate, false},
        // Openbox keeps a window of another desktop iconic and says nothing of it that SDL hears.
        {"another desktop", {"set_desktop", "1"}, {"set_desktop", "0"}, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // A new game on an empty board, so that the only cells in colour are the piece's.
        ASSERT_TRUE(xdotool(activate));
        ASSERT_NO_FATAL_FAILURE(press("n"));
        const std::vector<int32_t> before = piece_with_game_stopped();
        ASSERT_FALSE(HasFailure());
        const bool left = xdotool(way.leave);
        kill(game.pid, SIGCONT);
        ASSERT_TRUE(left) << "could not leave the window";
        if (way.seen_while_away) {
            EXPECT_TRUE(halt_box_is(true)) << "no HALT box while the player is away";
            std::this_thread::sleep_for(AWAY);
        } else {
            // Time for the game to notice, then a span of waiting.
            std::this_thread::sleep_for(AWAY / 3);
            const double share = core_share_over(game.pid, AWAY);
            EXPECT_GE(share, 0);
            EXPECT_LT(share, WAITING_SHARE) << "the game draws while nobody sees it";
        }
        ASSERT_TRUE(xdotool(way.come_back)) << "xdotool could not come back";
        EXPECT_TRUE(draws_at_once()) << "no new frame on coming back";
        ASSERT_TRUE(xdotool(activate));
        EXPECT_TRUE(halt_box_is(true)) << "no HALT box on coming back";
        const std::vector<int32_t> back = cells();
        EXPECT_TRUE(board_reading::at_most_one_step(before, back))
            << "the piece moved while the player was away: " << before.size() << " cells before, " << back.size()
            << " after";
        std::this_thread::sleep_for(AWAY / 3);
        ASSERT_TRUE(screenshot(server.connection, window, shot));
        EXPECT_EQ(cells(), back) << "the piece moves in the paused game";

        ASSERT_NO_FATAL_FAILURE(press("p"));
        EXPECT_TRUE(halt_box_is(false)) << "P did not resume the game";
        EXPECT_TRUE(some_shot([&] { return cells() != back; })) << "the piece does not fall after P";
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

INSTANTIATE_TEST_SUITE_P(LargeScreen, LeavingTheWindow, ::testing::Values(SCREENS[0]),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
