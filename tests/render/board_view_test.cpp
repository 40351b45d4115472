// SPDX-License-Identifier: MIT
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"

// A board with nothing on it and no piece or box in the way.
static void quiet_board(Canvas& canvas) { canvas.app.game.phase = PHASE_SETTLE; }

// Cells lie row by row, so (3, 5) on a board of 32 is index 3 * 32 + 5 = 101. The Canvas
// constructor sets size; the caller keeps row and col from 0 to size - 1.
static void set_cell(Canvas& canvas, const int32_t row, const int32_t col, const uint8_t byte) {
    canvas.app.game.cells[row * canvas.app.game.size + col] = byte;
}

// The expected positions are literal numbers, not computed from the layout, so an error in a
// formula cannot cancel itself out.
struct GridCase {
    Layout layout;
    std::vector<int32_t> line_offsets;  // grid lines, in pixels from the board's top-left corner
    // Pixels left undrawn on each side of a cell's square: 1 leaves an 18-pixel square in a
    // 20-pixel cell, 0 fills an 11-pixel cell whole.
    int32_t inset;
};

// GoogleTest finds this by argument-dependent lookup and prints the layout's name for a failing
// parameter instead of the struct's raw bytes.
void PrintTo(const GridCase& c, std::ostream* const out) { *out << c.layout.name; }

// The result becomes part of the test's name, so it must be unique in the suite and made of
// letters, digits and underscores, as board32 is.
static std::string grid_case_name(const ::testing::TestParamInfo<GridCase>& info) { return info.param.layout.name; }

class BoardGeometry : public ::testing::TestWithParam<GridCase> {};

// Lines stand eight cells apart, so 20-pixel cells give steps of 160. Sizes 50 and 60 are not
// multiples of eight: their last lines, 48 * 14 and 56 * 12, both fall at 672, short of the far
// edges at 700 and 720. The other four layouts have a line on the far edge itself.
INSTANTIATE_TEST_SUITE_P(Layouts, BoardGeometry,
                         ::testing::Values(GridCase{LAYOUT_32, {0, 160, 320, 480, 640}, 1},
                                           GridCase{LAYOUT_48, {0, 120, 240, 360, 480, 600, 720}, 1},
                                           GridCase{LAYOUT_64, {0, 88, 176, 264, 352, 440, 528, 616, 704}, 0},
                                           GridCase{LAYOUT_40, {0, 144, 288, 432, 576, 720}, 1},
                                           GridCase{LAYOUT_50, {0, 112, 224, 336, 448, 560, 672}, 1},
                                           GridCase{LAYOUT_60, {0, 96, 192, 288, 384, 480, 576, 672}, 1}),
                         grid_case_name);

// Walks one row and one column across the whole board: margin, frame, grid lines and background.
TEST_P(BoardGeometry, FrameBackgroundAndGridLinesLieWhereTheLayoutPutsThem) {
    const GridCase& c = GetParam();
    Canvas canvas(c.layout);
    quiet_board(canvas);
    canvas.frame();

    // Offsets 0 to end - 1 are the board, end is the frame's one-pixel far edge, and end + 1 is
    // already margin.
    const int32_t end = c.layout.board_px;
    const auto is_line = [&](const int32_t o) {
        return std::find(c.line_offsets.begin(), c.line_offsets.end(), o) != c.line_offsets.end();
    };
    // Across the board, then one pixel onto the frame's far edge, which the last line overdraws.
    const auto along = [&](const int32_t o) {
        if (o == -2) return BACKGROUND;
        if (o == -1) return FRAME;
        if (o == end + 1) return BACKGROUND;
        // Lines are tested before the frame because they win at o == end: board 32 has a line at
        // 640, while board 50 has none at 700 and shows FRAME there.
        if (is_line(o)) return GRID;
        return o == end ? FRAME : BOARD;
    };
    for (int32_t o = -2; o <= end + 1; ++o) {
        // Five pixels in from the edge is clear of the lines that run along the scan, since the
        // one after offset 0 is at least 88 pixels in, so only crossing lines show.
        expect_pixel(canvas, "row 5 of the board, offset " + std::to_string(o), BOARD_X + o, BOARD_Y + 5, along(o));
        expect_pixel(canvas, "column 5 of the board, offset " + std::to_string(o), BOARD_X + 5, BOARD_Y + o, along(o));
    }

    // Lines include both end points, so every line reaches onto the frame's far edge; where there is a
    // last line, it overdraws that whole edge except the corner pixel it starts beside.
    const bool far_lines = is_line(end);
    const int32_t right = BOARD_X + end;
    const int32_t bottom = BOARD_Y + end;
    for (int32_t o = 0; o <= end; ++o) {
        // On board 50 the bottom edge is GRID just where a vertical line ends, such as offset 672,
        // and FRAME in between.
        const Rgba want = far_lines || is_line(o) ? GRID : FRAME;
        expect_pixel(canvas, "bottom edge of the frame, offset " + std::to_string(o), BOARD_X + o, bottom, want);
        expect_pixel(canvas, "right edge of the frame, offset " + std::to_string(o), right, BOARD_Y + o, want);
    }
    // The last lines run from offset 0 to end, so the top-right and bottom-left frame corners stay
    // FRAME, while the bottom-right one is covered whenever last lines exist.
    const Probe probes[] = {
        {"frame, top-left corner", BOARD_X - 1, BOARD_Y - 1, FRAME},
        {"frame, top-right corner", right, BOARD_Y - 1, FRAME},
        {"frame, bottom-left corner", BOARD_X - 1, bottom, FRAME},
        {"frame, bottom-right corner", right, bottom, far_lines ? GRID : FRAME},
        {"first grid lines crossing", BOARD_X, BOARD_Y, GRID},
        {"margin outside the top-left corner", BOARD_X - 2, BOARD_Y - 2, BACKGROUND},
        {"margin outside the bottom-right corner", right + 1, bottom + 1, BACKGROUND},
        {"right margin", c.layout.window_w - 1, BOARD_Y + 5, BACKGROUND},
        {"window's bottom-right pixel", c.layout.window_w - 1, c.layout.window_h - 1, BACKGROUND},
    };
    expect_pixels(canvas, probes);
}

// The cell (8, 8) starts on the second grid line each way: a gap keeps the line visible, no gap covers it.
TEST_P(BoardGeometry, CellsKeepAGapOnlyWhenLargerThanElevenPixels) {
    const GridCase& c = GetParam();
    Canvas canvas(c.layout);
    quiet_board(canvas);
    set_cell(canvas, 8, 8, 1);
    canvas.frame();

    const int32_t cell = c.layout.cell_px;
    const int32_t start = canvas.cell_x(8);  // equal to cell_y(8) - BOARD_Y + BOARD_X
    // The square is tested before the line because it is drawn over it. With 15-pixel cells and
    // inset 1, offset 0 shows the line, 1 to 13 the square and 14 the board; with 11-pixel cells
    // and inset 0, the square takes 0 to 10. Offsets -1 and cell belong to the empty neighbours.
    const auto across = [&](const int32_t d) {
        if (d < 0 || d >= cell) return BOARD;
        if (d >= c.inset && d < cell - c.inset) return AMBER;
        return d == 0 ? GRID : BOARD;
    };
    // Scanning through the middle keeps clear of the grid line that runs along the cell's other
    // edge.
    const int32_t middle = cell / 2;
    for (int32_t d = -1; d <= cell; ++d) {
        expect_pixel(
            canvas, "across cell (8, 8), offset " + std::to_string(d), start + d, canvas.cell_y(8) + middle, across(d));
        expect_pixel(
            canvas, "down cell (8, 8), offset " + std::to_string(d), start + middle, canvas.cell_y(8) + d, across(d));
    }
}

// A cell byte holds the faction, plus 128 when marked, so 129 is a marked faction 1. The mark wins
// over both palettes and drops the dot, which is otherwise due for faction 2 in colour-blind mode.
TEST_P(BoardGeometry, LockedCellsTakeTheirPaletteColourFlashWhenMarkedAndTheDotOnlyWhereDue) {
    const GridCase& c = GetParam();
    struct Case {
        const char* name;
        bool colorblind;
        uint8_t byte;
        Rgba colour;
        bool dot;
    };
    const Case cases[] = {
        {"faction 1", false, 1, AMBER, false},
        {"faction 2", false, 2, GREEN, false},
        {"marked faction 1", false, 129, FLASH, false},
        {"marked faction 2", false, 130, FLASH, false},
        {"colour-blind faction 1", true, 1, BLUE, false},
        {"colour-blind faction 2", true, 2, ORANGE, true},
        {"colour-blind marked faction 1", true, 129, FLASH, false},
        {"colour-blind marked faction 2", true, 130, FLASH, false},
    };
    // Colour-blind mode applies to a whole frame, so each mode gets its own canvas and one frame
    // showing its four cases.
    for (const bool colorblind : {false, true}) {
        Canvas canvas(c.layout);
        canvas.app.game.phase = PHASE_PURGE;
        canvas.app.game.colorblind = colorblind;
        int32_t col = 1;
        // The column moves on for the other mode's cases too, so case i keeps column 1 + 2 * i:
        // the one at index 4 sits in column 9. An empty column separates neighbours, and the last
        // case, in column 15, fits the smallest board.
        for (const Case& k : cases) {
            if (k.colorblind == colorblind) set_cell(canvas, 3, col, k.byte);
            col += 2;
        }
        canvas.frame();

        col = 1;
        for (const Case& k : cases) {
            // This loop must step exactly as the placing loop did, skipped cases included, or
            // later probes would look at another case's cell.
            if (k.colorblind != colorblind) {
                col += 2;
                continue;
            }
            SCOPED_TRACE(k.name);
            // The dot's corner stands 2 pixels inside the drawn square.
            const int32_t x = canvas.cell_x(col) + c.inset;
            const int32_t y = canvas.cell_y(3) + c.inset;
            // Where no dot is due, the dot probes want the cell's own colour, so a stray dot fails
            // too. A due dot covers offsets 2 to 4 each way, which makes offset 5 plain cell
            // again.
            const Rgba dot = k.dot ? DOT : k.colour;
            const Probe probes[] = {
                {"drawn square, top-left", x, y, k.colour},
                {"just inside the dot's corner", x + 1, y + 1, k.colour},
                {"dot, top-left", x + 2, y + 2, dot},
                {"dot, bottom-right", x + 4, y + 4, dot},
                {"right of the dot", x + 5, y + 2, k.colour},
                {"below the dot", x + 2, y + 5, k.colour},
            };
            expect_pixels(canvas, probes);
            col += 2;
        }
    }
}

TEST(ActivePiece, IsDrawnOnlyWhileFallingOrHalted) {
    struct Case {
        const char* name;
        uint32_t phase;
        const char* picture;
    };
    const Case cases[] = {
        {"active", PHASE_ACTIVE, "....\n.AA.\n.AA.\n...."},
        {"halt", PHASE_HALT, "....\n.AA.\n.AA.\n...."},
        {"overflow", PHASE_OVERFLOW, "....\n....\n....\n...."},
        {"purge", PHASE_PURGE, "....\n....\n....\n...."},
        {"settle", PHASE_SETTLE, "....\n....\n....\n...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas for each phase keeps a square drawn for an earlier phase out of a later
        // one's result.
        Canvas canvas(LAYOUT_32);
        GameState& g = canvas.app.game;
        g.phase = c.phase;
        g.piece_kind = 1;  // the square
        g.piece_row = 2;
        g.piece_col = 3;
        g.piece_faction = 1;
        canvas.frame();
        // The picture starts one cell above and left of the piece at (2, 3), so the square fills
        // its middle and the ring around it must be empty.
        expect_cells(canvas, 1, 2, c.picture);
    }
}

TEST(ActivePiece, TakesTheFactionColourAndTheDotForFactionTwoInColourBlindMode) {
    struct Case {
        const char* name;
        bool colorblind;
        int32_t faction;
        Rgba colour;
        bool dot;
        const char* picture;  // from (9, 19)
    };
    const Case cases[] = {
        {"faction 1", false, 1, AMBER, false, "....\n.AA.\n.AA.\n...."},
        {"faction 2", false, 2, GREEN, false, "....\n.GG.\n.GG.\n...."},
        {"colour-blind faction 1", true, 1, BLUE, false, "....\n.BB.\n.BB.\n...."},
        {"colour-blind faction 2", true, 2, ORANGE, true, "....\n.OO.\n.OO.\n...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(LAYOUT_48);
        GameState& g = canvas.app.game;
        g.phase = PHASE_ACTIVE;
        g.piece_kind = 1;  // the square, covering (10, 20) to (11, 21)
        g.piece_row = 10;
        g.piece_col = 20;
        g.piece_faction = c.faction;
        g.colorblind = c.colorblind;
        canvas.frame();
        // The picture check below looks at cell centres alone, so the dot needs its own probe in
        // each of the four cells.
        for (const int32_t row : {10, 11}) {
            for (const int32_t col : {20, 21}) {
                const std::string cell = "cell (" + std::to_string(row) + ", " + std::to_string(col) + ")";
                const int32_t x = canvas.cell_x(col) + 1;  // inset 1 at 15 pixels a cell
                const int32_t y = canvas.cell_y(row) + 1;
                // Offset 8 is past the dot but still inside the 13-pixel square; offset 3 is the
                // middle of the dot.
                expect_pixel(canvas, cell + ", body", x + 8, y + 8, c.colour);
                expect_pixel(canvas, cell + ", dot", x + 3, y + 3, c.dot ? DOT : c.colour);
            }
        }
        expect_cells(canvas, 9, 19, c.picture);
    }
}

// Each of the four cells is tested by itself: those on the board are drawn, those off it land nowhere.
TEST(ActivePiece, CellsOffTheBoardAreSkippedOneByOne) {
    struct Case {
        const char* name;
        bool far_row, far_col;  // rows or columns of this case count from the board's size
        int32_t kind, rot, row, col;
        int32_t top, left;  // where the picture starts
        const char* picture;
        int32_t off_row, off_col;  // where one skipped cell would have been drawn
    };
    const Case cases[] = {
        {"I across the left edge, first cell off",
         false,
         false,
         0,
         0,
         0,
         0,
         0,
         0,
         R"(
            AAA.
            ....)",
         0,
         -1},
        {"I two cells off the left edge",
         false,
         false,
         0,
         0,
         3,
         -1,
         2,
         0,
         R"(
            ...
            AA.
            ...)",
         3,
         -1},
        {"I standing across the top edge",
         false,
         false,
         0,
         1,
         0,
         5,
         0,
         4,
         R"(
            .A.
            .A.
            .A.
            ...)",
         -1,
         5},
        {"I across the right edge, last cell off",
         false,
         true,
         0,
         0,
         10,
         -2,
         9,
         -4,
         R"(
            ....
            .AAA
            ....)",
         10,
         0},
        {"I standing across the bottom edge",
         true,
         false,
         0,
         1,
         -2,
         7,
         -4,
         6,
         R"(
            ...
            .A.
            .A.
            .A.)",
         0,
         7},
    };
    // The two boards differ in cell size, 20 and 11 pixels, so skipping is tested both with and
    // without a gap around the squares.
    for (const Layout& layout : {LAYOUT_32, LAYOUT_64}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ", " + c.name);
            const int32_t row_base = c.far_row ? layout.size : 0;
            const int32_t col_base = c.far_col ? layout.size : 0;
            Canvas canvas(layout);
            GameState& g = canvas.app.game;
            g.phase = PHASE_ACTIVE;
            g.piece_kind = c.kind;
            g.piece_rot = c.rot;
            g.piece_row = row_base + c.row;
            g.piece_col = col_base + c.col;
            g.piece_faction = 1;
            canvas.frame();
            expect_cells(canvas, row_base + c.top, col_base + c.left, c.picture);
            // Where the skipped cell's square would lie, outside the board, only the margin shows.
            const int32_t half = layout.cell_px / 2;
            // Half a cell out is past the one-pixel frame yet still inside the window, which
            // Canvas::at demands: column 32 on board 32 gives x = 12 + 640 + 10 = 662 in a window
            // 664 wide.
            expect_pixel(canvas,
                         "where the skipped cell would be",
                         canvas.cell_x(col_base + c.off_col) + half,
                         canvas.cell_y(row_base + c.off_row) + half,
                         BACKGROUND);
        }
    }
}

// The values 0, 3, -1 and 127 name neither faction; they are not rejected or clamped to 1 but take
// the same colour as faction 2.
TEST(FactionColor, FactionOnePicksTheFirstColumnAndEveryOtherValueTheSecond) {
    struct Case {
        bool colorblind;
        int32_t faction;
        Rgba want;
    };
    const Case cases[] = {
        {false, 1, AMBER},
        {false, 2, GREEN},
        {false, 0, GREEN},
        {false, 3, GREEN},
        {false, -1, GREEN},
        {true, 1, BLUE},
        {true, 2, ORANGE},
        {true, 0, ORANGE},
        {true, 127, ORANGE},
    };
    // The function is called directly, without a canvas, so colours are compared as they are, with
    // no scanline darkening.
    for (const Case& c : cases) {
        EXPECT_EQ(faction_color(c.colorblind, c.faction), c.want)
            << "colour-blind " << c.colorblind << ", faction " << c.faction;
    }
}
