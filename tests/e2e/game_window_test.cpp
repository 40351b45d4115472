// SPDX-License-Identifier: MIT
// The real game in a real X server: keys from xdotool, pixels from screenshots.
#include <gtest/gtest.h>

#include <ostream>

#include "board_reading.h"
#include "x_suite.h"

// Found by argument lookup, so it lives beside Rgb.
static std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace {

const char* const TITLE = "Vorlune \xE2\x80\x94 Quarantile";
const char* const DRIVER_LINE = "Vorlune: video driver = x11\n";

constexpr Rgb BOARD_FRAME = {90, 100, 70};
constexpr Rgb HEADER_BAND = {20, 24, 18};
constexpr Rgb BOX_FILL = {20, 24, 18};
constexpr Rgb TITLE_RED = {180, 60, 40};
constexpr Rgb BOARD_BACKGROUND = {18, 22, 16};

using board_reading::AMBER;
using board_reading::BOARD_X;
using board_reading::BOARD_Y;
using board_reading::BOX_EDGE;
using board_reading::BOX_X;
using board_reading::CELL_PX;
using board_reading::GREEN;
using board_reading::SIZE;

const milliseconds WINDOW_DEADLINE(10000);
const milliseconds CHANGE_DEADLINE(5000);

// The scanline overlay dims every second row, the even rows on one frame and the
// odd ones on the next. A feature two rows tall shows clear on one of them.
bool either_row_shows(const Shot& shot, int32_t x, int32_t y, Rgb want) {
    return shot.at(x, y) == want || shot.at(x, y + 1) == want;
}

// Which rows a shot shows clear, read off the header band's first two rows; -1 if neither.
int32_t clear_parity(const Shot& shot) {
    if (shot.at(4, 0) == HEADER_BAND) return 0;
    if (shot.at(4, 1) == HEADER_BAND) return 1;
    return -1;
}

// Cells of the 32 x 32 board whose middle shows a faction colour: locked cells and the piece.
int32_t faction_cells(const Shot& shot) {
    int32_t count = 0;
    for (int32_t row = 0; row < SIZE; ++row) {
        for (int32_t col = 0; col < SIZE; ++col) {
            const int32_t x = BOARD_X + col * CELL_PX + CELL_PX / 2;
            const int32_t y = BOARD_Y + row * CELL_PX + CELL_PX / 2;
            if (either_row_shows(shot, x, y, AMBER) || either_row_shows(shot, x, y, GREEN)) count += 1;
        }
    }
    return count;
}

class GameWindow : public XSuite {
protected:
    // Starts the game and waits for its window to be shown with the board drawn.
    void start_game(const EnvEdits& more = {}) {
        // In a sanitizer build, the GL driver and D-Bus keep allocations that SDL_Quit does not
        // return; the game itself allocates nothing, so leak reports would only be theirs.
        EnvEdits edits = {{"DISPLAY", server.display},
                          {"SDL_VIDEODRIVER", "x11"},
                          {"WAYLAND_DISPLAY", std::nullopt},
                          {"ASAN_OPTIONS", "detect_leaks=0"}};
        edits.insert(edits.end(), more.begin(), more.end());
        stop_child(game);
        game = start_child({QUARANTILE_BINARY}, edits, folder, "game");
        ASSERT_GT(game.pid, 0) << "could not start " << QUARANTILE_BINARY;
        // Looked up afresh each time: SDL may replace its first window when the
        // renderer wants one made for OpenGL.
        window = 0;
        bool shot_taken = false;
        ASSERT_TRUE(wait_until(WINDOW_DEADLINE,
                               [&] {
                                   window = find_window_of(server.connection, game.pid);
                                   shot_taken = window != 0 && screenshot(server.connection, window, shot);
                                   return shot_taken && either_row_shows(shot, BOARD_X - 1, 400, BOARD_FRAME);
                               }))
            << (window == 0  ? "no window for the game"
                : shot_taken ? "the board frame never showed at (11, 400)"
                             : "no screenshot of the window")
            << "; stderr: " << read_file(game.err_path);
    }

    // Takes shots until one shows row y clear of the scanlines with the colour wanted at (x, y).
    ::testing::AssertionResult pixel_becomes(int32_t x, int32_t y, Rgb want) {
        bool clear_shot = false;
        const bool found = wait_until(CHANGE_DEADLINE, [&] {
            if (!screenshot(server.connection, window, shot) || clear_parity(shot) != (y & 1)) return false;
            clear_shot = true;
            return shot.at(x, y) == want;
        });
        if (found) return ::testing::AssertionSuccess();
        if (!clear_shot) return ::testing::AssertionFailure() << "no shot showed row " << y << " clear";
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << shot.at(x, y) << ", wanted " << want;
    }

    ::testing::AssertionResult pixel_leaves(int32_t x, int32_t y, Rgb gone) {
        const bool left = wait_until(CHANGE_DEADLINE, [&] {
            return screenshot(server.connection, window, shot) && clear_parity(shot) == (y & 1) &&
                   !(shot.at(x, y) == gone);
        });
        if (left) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") stays " << gone;
    }

    bool faction_cells_become(int32_t count) {
        return wait_until(CHANGE_DEADLINE,
                          [&] { return screenshot(server.connection, window, shot) && faction_cells(shot) == count; });
    }

    // Escape, then a clean exit with only the driver line on stderr.
    void quit_cleanly() {
        ASSERT_NO_FATAL_FAILURE(press("Escape"));
        expect_clean_exit();
    }

    void expect_clean_exit() {
        ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game did not exit";
        EXPECT_EQ(exit_status(game), 0);
        EXPECT_EQ(read_file(game.out_path), "");
        EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
    }

    Shot shot;
};

struct LocaleCase {
    const char* name;
    EnvEdits edits;
};

const std::optional<std::string> UNSET = std::nullopt;

TEST_F(GameWindow, TitleReachesX11AsUtf8InAnyLocale) {
    const LocaleCase cases[] = {
        {"no locale variables", {{"LC_ALL", UNSET}, {"LC_CTYPE", UNSET}, {"LANG", UNSET}}},
        {"a UTF-8 locale", {{"LC_ALL", UNSET}, {"LC_CTYPE", UNSET}, {"LANG", "C.UTF-8"}}},
        {"the C locale named outright", {{"LC_ALL", "C"}, {"LC_CTYPE", UNSET}, {"LANG", UNSET}}},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start_game(c.edits));
        EXPECT_EQ(utf8_property(server.connection, window, "_NET_WM_NAME").value_or("(no UTF-8 _NET_WM_NAME)"), TITLE);
        ASSERT_NO_FATAL_FAILURE(quit_cleanly());
    }
}

TEST_F(GameWindow, OpensForTheSmallBoardAndDrawsIt) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(window_size(server.connection, window, w, h));
    EXPECT_EQ(w, 664);
    EXPECT_EQ(h, 764);
    const struct {
        const char* what;
        int32_t x;
        int32_t y;
        Rgb colour;
    } points[] = {
        {"frame, top-left corner", BOARD_X - 1, BOARD_Y - 1, BOARD_FRAME},
        {"frame, left edge", BOARD_X - 1, BOARD_Y + 301, BOARD_FRAME},
        {"frame, top edge", BOARD_X + 300, BOARD_Y - 1, BOARD_FRAME},
        {"background, cell (1, 1)", BOARD_X + CELL_PX + 5, BOARD_Y + CELL_PX + 5, BOARD_BACKGROUND},
        {"background, cell (30, 30)", BOARD_X + 30 * CELL_PX + 5, BOARD_Y + 30 * CELL_PX + 6, BOARD_BACKGROUND},
    };
    for (const auto& p : points) EXPECT_TRUE(pixel_becomes(p.x, p.y, p.colour)) << p.what;
    EXPECT_TRUE(faction_cells_become(4)) << "the first piece: found " << faction_cells(shot) << " cells";
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(GameWindow, SizeKeysResizeTheWindow) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    const struct {
        const char* key;
        int32_t width;
        int32_t height;
    } steps[] = {{"2", 744, 844}, {"3", 728, 828}, {"1", 664, 764}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_NO_FATAL_FAILURE(press(step.key));
        EXPECT_TRUE(size_becomes(step.width, step.height));
    }
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

// A new game first, so gravity cannot lock the piece before Return does.
TEST_F(GameWindow, ReturnDropsAndLocksThePiece) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ASSERT_NO_FATAL_FAILURE(press("n"));
    ASSERT_TRUE(faction_cells_become(4)) << "found " << faction_cells(shot) << " cells before the drop";
    ASSERT_NO_FATAL_FAILURE(press("Return"));
    EXPECT_TRUE(faction_cells_become(8)) << "found " << faction_cells(shot)
                                         << " cells: wanted four locked and a new piece";
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(GameWindow, HeaderShowsTheTitleInRed) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    // "QUARANTILE" stands at (12, 8): ten glyphs of 8 x 8.
    const bool red = wait_until(CHANGE_DEADLINE, [&] {
        if (!screenshot(server.connection, window, shot)) return false;
        for (int32_t y = 8; y < 16; ++y) {
            for (int32_t x = 12; x < 92; ++x) {
                if (shot.at(x, y) == TITLE_RED) return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(red) << "no pixel of the title in " << TITLE_RED;
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

// The help box covers the board 16 px in from its sides and 24 px from top and
// bottom; a lone Shift, like any key, closes it.
TEST_F(GameWindow, HelpOpensWithHAndAnyKeyClosesIt) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    const int32_t x = BOARD_X + 21;
    const int32_t y = BOARD_Y + 29;
    ASSERT_TRUE(pixel_becomes(x, y, BOARD_BACKGROUND));
    ASSERT_NO_FATAL_FAILURE(press("h"));
    EXPECT_TRUE(pixel_becomes(x, y, BOX_FILL)) << "the help box";
    EXPECT_TRUE(pixel_becomes(BOARD_X + 16, y + 101, BOX_EDGE)) << "the help box's left edge";
    ASSERT_NO_FATAL_FAILURE(press("Shift_L"));
    EXPECT_TRUE(pixel_becomes(x, y, BOARD_BACKGROUND)) << "the help box is still up";
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

// On the 32 x 32 board the HALT box is (264, 390, 135, 36).
TEST_F(GameWindow, PShowsTheHaltBoxAndPAgainTakesItAway) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ASSERT_NO_FATAL_FAILURE(press("p"));
    EXPECT_TRUE(pixel_becomes(BOX_X, 401, BOX_EDGE)) << "the HALT box's left edge";
    EXPECT_TRUE(pixel_becomes(266, 420, BOX_FILL)) << "the HALT box below its text";
    ASSERT_NO_FATAL_FAILURE(press("p"));
    EXPECT_TRUE(pixel_leaves(BOX_X, 401, BOX_EDGE)) << "the HALT box is still up";
    ASSERT_NO_FATAL_FAILURE(quit_cleanly());
}

TEST_F(GameWindow, ClosingTheWindowEndsTheGameCleanly) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ask_window_to_close(server.connection, window);
    expect_clean_exit();
}

}  // namespace
