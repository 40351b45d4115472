// SPDX-License-Identifier: MIT
// The real game on the X11 desktops players run, each with its own settings daemon and window
// manager, the scale set through the desktop's own setting on a 4K screen: the window opens at
// the scale the desktop means for windows, pixel for pixel where that is a whole number; a
// tiling window manager's tile shows one whole frame after every size key; and leaving the
// window, every way the desktop offers, pauses the game until the player presses P, and costs
// next to nothing while nobody sees it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board_reading.h"
#include "cpu_use.h"
#include "frame_checks.h"
#include "frame_watch.h"
#include "x11_desktops.h"
#include "x_session.h"

namespace {

using namespace frame_checks;

struct WindowSizes {
    int32_t at[STEPS][2];
};

constexpr WindowSizes AT_2 = {{{1328, 1528}, {1488, 1688}, {1456, 1656}, {1328, 1528}}};
constexpr WindowSizes AT_1_5 = {{{996, 1146}, {1116, 1266}, {1092, 1242}, {996, 1146}}};
constexpr WindowSizes AT_1 = {{{664, 764}, {744, 844}, {728, 828}, {664, 764}}};

struct DesktopCase {
    const char* name;
    X11DesktopSetup setup;
    // What the desktop's daemon is to have published: the Xft.dpi resource ("" for none; either
    // of two where the releases differ) and XSETTINGS Gdk/WindowScalingFactor (0 for no manager).
    std::vector<std::string> resource_dpi;
    int32_t scaling_factor;
    int32_t scale;  // a whole-number scale the frame shows at, pixel for pixel; 0 for another
    WindowSizes window;
    const char* screen = "3840x2160x24";  // Xvfb's geometry
};

void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

const DesktopCase CASES[] = {
    // MATE writes Xft.dpi as its X server's dpi times its window scale.
    {"Mate200PercentAt100Dpi", {X11_MATE, 100, 2, 0}, {"200"}, 2, 2, AT_2},
    {"Mate100PercentAt100Dpi", {X11_MATE, 100, 1, 0}, {"100"}, 1, 1, AT_1},
    {"I3XftDpi192", {X11_I3, 0, 1, 192}, {"192"}, 0, 2, AT_2},
    {"I3XftDpi144", {X11_I3, 0, 1, 144}, {"144"}, 0, 0, AT_1_5},
    // Xfce 4.18 writes no Xft.dpi at 200 %, Xfce 4.20 writes 96.
    {"Xfce200Percent", {X11_XFCE, 0, 2, 0}, {"", "96"}, 2, 2, AT_2},
    {"Xfce150PercentXftDpi", {X11_XFCE, 0, 1, 144}, {"144"}, 1, 0, AT_1_5},
    {"GnomeX11At200Percent", {X11_GNOME, 0, 2, 0}, {"192"}, 2, 2, AT_2},
    {"KwinX11Plasma200Percent", {X11_KWIN, 0, 2, 0}, {"192"}, 2, 2, AT_2},
    {"KwinX11Plasma150Percent", {X11_KWIN, 0, 1, 144}, {"144"}, 1, 0, AT_1_5},
};

class OnX11Desktop : public ::testing::TestWithParam<DesktopCase> {
protected:
    void SetUp() override {
        const DesktopCase& c = GetParam();
        const std::string failed = start_x11_desktop(session, c.setup, c.screen);
        ASSERT_EQ(failed, "") << x11_desktop_name(c.setup.desktop);
        const PublishedSettings published = published_settings(session);
        RecordProperty("desktop", std::string(x11_desktop_name(c.setup.desktop)) + " " + session.version);
        RecordProperty("published", describe(published));
        EXPECT_NE(std::find(c.resource_dpi.begin(), c.resource_dpi.end(), published.resource_dpi), c.resource_dpi.end())
            << "Xft.dpi; published " << describe(published);
        if (c.scaling_factor == 0) {
            EXPECT_FALSE(published.has_manager) << describe(published);
        } else {
            ASSERT_TRUE(published.has_manager) << describe(published);
            ASSERT_EQ(published.xsettings.count("Gdk/WindowScalingFactor"), 1U) << describe(published);
            EXPECT_EQ(published.xsettings.at("Gdk/WindowScalingFactor"), c.scaling_factor) << describe(published);
        }
        game_folder = make_temp_folder();
        ASSERT_FALSE(game_folder.empty());
    }
    void TearDown() override {
        if (other != 0) XDestroyWindow(session.server.connection, other);
        stop_child(game);
        stop_x11_desktop(session);
        remove_folder(game_folder);
    }

    Display* display() const { return session.server.connection; }

    void start_game() {
        EnvEdits env = x11_desktop_env(session);
        env.insert(env.end(), {{"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        game = start_child({QUARANTILE_BINARY}, env, game_folder, "game");
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(wait_until(START_DEADLINE * 2,
                               [&] {
                                   window = find_managed_window_of(display(), game.pid);
                                   return window != 0 && shows_the_game(display(), window);
                               }))
            << (window == 0 ? "no managed window for the game" : "the game never drew in its managed window")
            << "; stderr: " << read_file(game.err_path);
    }

    void press(const char* key) {
        ASSERT_EQ(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window), "key", key},
                              x11_desktop_env(session),
                              CHANGE_DEADLINE),
                  0)
            << "xdotool could not press " << key;
    }

    ::testing::AssertionResult settles(int32_t width, int32_t height) {
        int32_t w = 0;
        int32_t h = 0;
        if (wait_until(CHANGE_DEADLINE,
                       [&] { return window_size(display(), window, w, h) && w == width && h == height; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window is " << w << " x " << h << ", wanted " << width << " x " << height;
    }

    void quit_with_escape() {
        ASSERT_NO_FATAL_FAILURE(press("Escape"));
        ASSERT_TRUE(wait_for_exit(game, START_DEADLINE));
        EXPECT_EQ(exit_status(game), 0);
    }

    X11DesktopSession session;
    std::string game_folder;
    Child game;
    Window window = 0;
    Window other = 0;
    Shot shot;
};

class DesktopScaleOnX11Desktop : public OnX11Desktop {
protected:
    static void SetUpTestSuite() { reference = take_reference(); }
    static inline Reference reference;
};

TEST_P(DesktopScaleOnX11Desktop, EveryBoardOpensAtTheScaleTheDesktopMeansForWindows) {
    const DesktopCase& c = GetParam();
    ASSERT_TRUE(reference.taken[0] && reference.taken[1]) << "no 1:1 frame in each scanline phase";
    ASSERT_NO_FATAL_FAILURE(start_game());
    std::string sizes;
    for (size_t i = 0; i < STEPS; ++i) {
        const Board& board = BOARDS[i];
        SCOPED_TRACE(std::string("step ") + std::to_string(i) + ", key " + board.key);
        if (i > 0) {
            ASSERT_NO_FATAL_FAILURE(press(board.key));
        }
        const int32_t w = c.window.at[i][0];
        const int32_t h = c.window.at[i][1];
        ASSERT_TRUE(settles(w, h));
        sizes += (i > 0 ? ", " : "") + std::to_string(w) + " x " + std::to_string(h);
        EXPECT_TRUE(frame_fills(display(), window, shot, w, h));
        EXPECT_TRUE(board_edge_is_drawn_at(display(), window, shot, board, w, h, c.scale));
        if (c.scale > 0 && board.layout_w == BOARDS[0].layout_w) {
            EXPECT_TRUE(still_rows_are_the_one_to_one_frame(display(), window, shot, reference, c.scale));
        }
    }
    RecordProperty("window sizes", sizes);
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopScaleOnX11Desktop, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                             return std::string(info.param.name);
                         });

// Where the game's layout of layout_w x layout_h lands in a window of w x h: the largest
// centred scale, rounded down on the side that does not fill it.
struct Place {
    int32_t x, y, w, h;
};

Place centred_place(int32_t layout_w, int32_t layout_h, int32_t w, int32_t h) {
    int64_t pw = w;
    int64_t ph = h;
    if (static_cast<int64_t>(layout_w) * h > static_cast<int64_t>(layout_h) * w) {
        ph = static_cast<int64_t>(layout_h) * w / layout_w;
    } else {
        pw = static_cast<int64_t>(layout_w) * h / layout_h;
    }
    return Place{static_cast<int32_t>((w - pw) / 2),
                 static_cast<int32_t>((h - ph) / 2),
                 static_cast<int32_t>(pw),
                 static_cast<int32_t>(ph)};
}

// A filtered copy blends the frame's outermost pixel with the margin beside it.
constexpr int32_t BLEND_PX = 2;

// A new board shows in i3's 3840 x 2160 tile within this after its key, as in the nested
// desktops' cases: on a loaded machine the X server takes seconds over each frame of that size
// the game puts and each shot the test takes.
const milliseconds TILE_DEADLINE(20000);

// One whole frame in the whole window: the header band across the frame's place, the board's
// left edge where the scale puts it, and nothing but the background around the place.
::testing::AssertionResult shows_one_whole_frame(const Shot& shot, const Board& board) {
    const Place p = centred_place(board.layout_w, board.layout_h, shot.width, shot.height);
    const double s = static_cast<double>(p.w) / board.layout_w;
    for (const int32_t x : {p.x + BLEND_PX, p.x + p.w / 2, p.x + p.w - 1 - BLEND_PX}) {
        const double share = share_toward(shot.at(x, p.y + static_cast<int32_t>(4 * s)), BACKGROUND, PANEL);
        if (share < 0.5 || share > 1.1)
            return ::testing::AssertionFailure() << "no header band at x " << x << " in the frame's place " << p.x
                                                 << ", " << p.y << ", " << p.w << " x " << p.h;
    }
    const int32_t row = p.y + static_cast<int32_t>((BOARD_Y + board.board_px / 2 + 5) * s);
    int32_t x = p.x;
    while (x < shot.width && share_toward(shot.at(x, row), BACKGROUND, BOARD_FRAME) < 0.5) ++x;
    const int32_t want = p.x + static_cast<int32_t>((BOARD_X - 1) * s);
    if (x < want - 1 || x > want + static_cast<int32_t>(s) + 1)
        return ::testing::AssertionFailure() << "the board's left edge is at x " << x << ", wanted " << want;
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t px = 0; px < shot.width; ++px) {
            const bool inside =
                px >= p.x - BLEND_PX && px < p.x + p.w + BLEND_PX && y >= p.y - BLEND_PX && y < p.y + p.h + BLEND_PX;
            if (inside || shot.at(px, y) == BACKGROUND) continue;
            return ::testing::AssertionFailure()
                   << "at (" << px << ", " << y << ") " << shot.at(px, y) << " outside the frame's place " << p.x
                   << ", " << p.y << ", " << p.w << " x " << p.h << " in the " << shot.width << " x " << shot.height
                   << " window";
        }
    }
    return ::testing::AssertionSuccess();
}

// While the game draws its frames after a board key, the tile's left margin, which neither the
// old board's frame nor the new one reaches, is read again and again: a frame drawn at the size
// the game asked for lies in the window's bottom-left corner, across that margin. The watch lasts
// until the game has drawn a few frames since the key, and a second at least: such a frame came
// an eighth of a second after the key, once SDL 2.26 had given up waiting for i3's answer.
constexpr int32_t CORNER_WATCH_DRAWINGS = 12;
const milliseconds CORNER_WATCH_LEAST(1000);

::testing::AssertionResult no_frame_in_the_corner(Display* d, Window w, FrameWatch& frames, const Clock::time_point key,
                                                  int32_t x, int32_t tile_h) {
    int32_t drawings = 0;
    int32_t looks = 0;
    Shot column;
    std::optional<std::string> seen;
    const bool watched = wait_until(TILE_DEADLINE, [&] {
        if (!screenshot_of_part(d, w, x, 0, 1, tile_h, column)) return false;
        ++looks;
        for (int32_t y = 0; y < tile_h && !seen; ++y) {
            if (column.at(0, y) == BACKGROUND) continue;
            std::ostringstream what;
            what << column.at(0, y) << " at (" << x << ", " << y << ") in the margin, "
                 << std::chrono::duration_cast<milliseconds>(Clock::now() - key).count() << " ms after the key, "
                 << drawings << " drawings after it";
            seen = what.str();
            // Kept for the failure's shots, if it still shows.
            Shot whole;
            screenshot(d, w, whole);
        }
        drawings += drawings_since_last_look(frames);
        return seen || (drawings >= CORNER_WATCH_DRAWINGS && Clock::now() - key >= CORNER_WATCH_LEAST);
    });
    if (seen) return ::testing::AssertionFailure() << "a frame in the tile's corner: " << *seen;
    if (!watched)
        return ::testing::AssertionFailure() << "only " << drawings << " drawings in " << TILE_DEADLINE.count()
                                             << " ms after the key, " << looks << " looks at the margin";
    return ::testing::AssertionSuccess() << drawings << " drawings, " << looks << " looks";
}

class TiledOnX11Desktop : public OnX11Desktop {
protected:
    void TearDown() override {
        stop_watching_frames(frames);
        OnX11Desktop::TearDown();
    }
    FrameWatch frames;
};

// The window's shots, until one shows one whole frame or the deadline passes; the last shot is
// left in shot.
::testing::AssertionResult shows_one_whole_frame_within(Display* const display, const Window window, Shot& shot,
                                                        const Board& board) {
    ::testing::AssertionResult whole = ::testing::AssertionFailure() << "no shot";
    wait_until(TILE_DEADLINE, [&] {
        if (!screenshot(display, window, shot)) return false;
        whole = shows_one_whole_frame(shot, board);
        return static_cast<bool>(whole);
    });
    return whole;
}

// i3 keeps a tiled window at its tile's size, whatever size the game asks for.
TEST_P(TiledOnX11Desktop, TheTileShowsOneWholeFrameAfterEverySizeKey) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    int32_t tile_w = 0;
    int32_t tile_h = 0;
    ASSERT_TRUE(tile_window(session, window)) << "i3 could not tile the window";
    const int32_t screen_w = DisplayWidth(display(), 0);
    ASSERT_TRUE(wait_until(CHANGE_DEADLINE,
                           [&] { return window_size(display(), window, tile_w, tile_h) && tile_w > screen_w / 2; }))
        << "the window is " << tile_w << " x " << tile_h << ", not tiled";
    std::string sizes;
    for (size_t i = 0; i < STEPS; ++i) {
        const Board& board = BOARDS[i];
        SCOPED_TRACE(std::string("step ") + std::to_string(i) + ", key " + board.key);
        if (i > 0) {
            const Board& before = BOARDS[i - 1];
            const int32_t margin = std::min(centred_place(before.layout_w, before.layout_h, tile_w, tile_h).x,
                                            centred_place(board.layout_w, board.layout_h, tile_w, tile_h).x);
            ASSERT_TRUE(watch_frames(display(), window, frames));
            const Clock::time_point key = Clock::now();
            ASSERT_NO_FATAL_FAILURE(press(board.key));
            EXPECT_TRUE(no_frame_in_the_corner(display(), window, frames, key, margin / 2, tile_h));
        }
        EXPECT_TRUE(shows_one_whole_frame_within(display(), window, shot, board));
        EXPECT_EQ(shot.width, tile_w) << "the tile's width changed";
        EXPECT_EQ(shot.height, tile_h) << "the tile's height changed";
        sizes += (i > 0 ? ", " : "") + std::to_string(shot.width) + " x " + std::to_string(shot.height);
    }
    RecordProperty("window sizes", sizes);
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

INSTANTIATE_TEST_SUITE_P(I3, TiledOnX11Desktop, ::testing::Values(CASES[2], CASES[3]),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                             return std::string(info.param.name);
                         });

using NarrowTileOnX11Desktop = OnX11Desktop;

// On a screen as wide as the 48 board's window, i3's tile differs from the size the game asks for
// that board in height alone. SDL 2.26 takes the size asked for as the window's and, hearing the
// tile's size repeated, never learns otherwise: the follow must tell it of a tile that matches
// the window on one axis, so that the frame is centred in the whole tile, not drawn into its top.
TEST_P(NarrowTileOnX11Desktop, ATileOfTheAskedWidthShowsOneWholeFrame) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    const Board& board = BOARDS[1];
    const int32_t screen_w = DisplayWidth(display(), 0);
    const int32_t screen_h = DisplayHeight(display(), 0);
    ASSERT_EQ(screen_w, board.layout_w);
    ASSERT_TRUE(tile_window(session, window)) << "i3 could not tile the window";
    ASSERT_TRUE(settles(screen_w, screen_h)) << "not tiled";
    ASSERT_NO_FATAL_FAILURE(press(board.key));
    EXPECT_TRUE(shows_one_whole_frame_within(display(), window, shot, board));
    EXPECT_EQ(shot.width, screen_w) << "the tile's width changed";
    EXPECT_EQ(shot.height, screen_h) << "the tile's height changed";
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

INSTANTIATE_TEST_SUITE_P(
    I3, NarrowTileOnX11Desktop,
    ::testing::Values(DesktopCase{"I3TileOfTheAskedWidth", {X11_I3, 0, 1, 0}, {""}, 0, 1, AT_1, "744x1000x24"}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

const milliseconds NOTICE(1000);
const milliseconds AWAY(3000);
const milliseconds AT_ONCE(1000);
const milliseconds CLEAR_DEADLINE(20000);

// The player leaves the window every way the desktop offers and comes back: the game pauses as P
// pauses it; while nobody sees the window it waits rather than draws; shown again it draws at
// once; the piece stays where it was, and only P resumes the game. At a whole-number scale the
// shots read the board from the window's corner.
class LeavingOnX11Desktop : public OnX11Desktop {
protected:
    void TearDown() override {
        stop_watching_frames(frames);
        OnX11Desktop::TearDown();
    }

    std::vector<int32_t> cells() const { return board_reading::faction_cells(shot, GetParam().scale); }

    std::vector<int32_t> piece_with_game_stopped() {
        const std::vector<int32_t> seen = board_reading::piece_with_game_stopped(
            game.pid, CLEAR_DEADLINE, [&] { return screenshot(display(), window, shot); }, shot, GetParam().scale);
        EXPECT_TRUE(board_reading::piece_clear(seen)) << "the piece never stood clear of the HALT box's place";
        return seen;
    }

    bool halt_box_is(bool up) {
        return wait_until(CHANGE_DEADLINE, [&] {
            return screenshot(display(), window, shot) && board_reading::halt_box_shown(shot, GetParam().scale) == up;
        });
    }

    bool draws_at_once() { return watch_frames(display(), window, frames) && drawn_within(frames, AT_ONCE); }

    // The stopped game goes on once the X server has moved the focus, so that the loss of it is
    // the first thing the game reads, however long the window manager takes under load.
    bool focus_has_left() const {
        return wait_until(CHANGE_DEADLINE, [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display(), &focus, &revert);
            return focus != window;
        });
    }

    // The share of a core the game uses over AWAY, after it has had time to notice.
    double share_while_away() {
        std::this_thread::sleep_for(NOTICE);
        return core_share_over(game.pid, AWAY);
    }

    FrameWatch frames;
};

enum Leaving : uint8_t { FOCUS_ANOTHER, MINIMISE, OTHER_WORKSPACE, SCRATCHPAD };

const char* leaving_name(const Leaving way) {
    switch (way) {
    case FOCUS_ANOTHER: return "focus to another window";
    case MINIMISE: return "minimised";
    case OTHER_WORKSPACE: return "another workspace";
    case SCRATCHPAD: return "the scratchpad";
    }
    return "";
}

TEST_P(LeavingOnX11Desktop, PausesWaitsUnseenDrawsOnReturnAndResumesOnP) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    other = open_other_window(session);
    ASSERT_NE(other, 0U) << "the window manager did not manage the other window";
    const bool i3 = GetParam().setup.desktop == X11_I3;
    // i3 has no minimised state; its scratchpad is where a window is put out of sight.
    const std::vector<Leaving> ways = {FOCUS_ANOTHER, OTHER_WORKSPACE, i3 ? SCRATCHPAD : MINIMISE};
    for (const Leaving way : ways) {
        SCOPED_TRACE(leaving_name(way));
        ASSERT_TRUE(focus_window(session, window));
        // A new game on an empty board, so that the only cells in colour are the piece's.
        ASSERT_NO_FATAL_FAILURE(press("n"));
        const std::vector<int32_t> before = piece_with_game_stopped();
        // A failure of an earlier way leaves the later ones to be tried.
        ASSERT_TRUE(board_reading::piece_clear(before));
        bool left = false;
        if (way == FOCUS_ANOTHER) left = focus_window(session, other);
        if (way == MINIMISE) left = minimise_window(session, window);
        if (way == OTHER_WORKSPACE) left = switch_workspace(session, 1);
        if (way == SCRATCHPAD) left = move_to_scratchpad(session, window);
        left = left && focus_has_left();
        kill(game.pid, SIGCONT);
        ASSERT_TRUE(left) << "could not leave the window, or the focus stayed in it";
        if (way == FOCUS_ANOTHER) {
            // Still in sight, the paused game draws every pass, however slow its frames.
            EXPECT_TRUE(halt_box_is(true)) << "no HALT box while the player is away";
            std::this_thread::sleep_for(NOTICE);
            EXPECT_TRUE(draws_at_once()) << "no new frame within " << AT_ONCE.count() << " ms in sight";
        } else {
            const double share = share_while_away();
            EXPECT_GE(share, 0);
            EXPECT_LT(share, WAITING_SHARE) << "the game draws while nobody sees it";
        }

        // Shown again by the window manager alone, the window draws before the player gives it
        // the keyboard; a minimised one comes back only by its activation.
        bool back = true;
        if (way == OTHER_WORKSPACE) back = switch_workspace(session, 0);
        if (way == SCRATCHPAD) back = show_from_scratchpad(session, window);
        if (way == MINIMISE || way == FOCUS_ANOTHER) back = focus_window(session, window);
        ASSERT_TRUE(back) << "could not come back";
        EXPECT_TRUE(draws_at_once()) << "no new frame within " << AT_ONCE.count() << " ms of coming back";
        ASSERT_TRUE(focus_window(session, window)) << "could not give the window the keyboard";
        EXPECT_TRUE(halt_box_is(true)) << "no HALT box on coming back: the game was not paused";
        const std::vector<int32_t> shown = cells();
        EXPECT_TRUE(board_reading::at_most_one_step(before, shown))
            << "the piece moved while the player was away: " << before.size() << " cells before, " << shown.size()
            << " after";
        std::this_thread::sleep_for(NOTICE);
        ASSERT_TRUE(screenshot(display(), window, shot));
        EXPECT_EQ(cells(), shown) << "the piece moves in the paused game";

        ASSERT_NO_FATAL_FAILURE(press("p"));
        EXPECT_TRUE(halt_box_is(false)) << "P did not resume the game";
        EXPECT_TRUE(wait_until(CHANGE_DEADLINE, [&] {
            return screenshot(display(), window, shot) && cells() != shown;
        })) << "the piece does not fall after P";
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

// One whole-number case of each desktop.
INSTANTIATE_TEST_SUITE_P(Desktops, LeavingOnX11Desktop,
                         ::testing::Values(CASES[0], CASES[2], CASES[4], CASES[6], CASES[7]),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
