// SPDX-License-Identifier: MIT
// The seven shapes, their clockwise turn, the fit test and the texts the HUD prints.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

// An offset from the pivot, the number of quarter turns, and the offset expected after them.
struct TurnCase {
    const char* name;
    int32_t drow, dcol, rot;
    int32_t want_drow, want_dcol;
};

// Rows grow downwards, so one clockwise turn takes (drow, dcol) to (dcol, -drow): (0, 1) becomes
// (1, 0). Three turns give (-dcol, drow), which takes (1, 2) to (-2, 1).
const TurnCase TURN_CASES[] = {
    {"rotation 0 keeps the offset", 1, -1, 0, 1, -1},
    {"right of the pivot goes below it", 0, 1, 1, 1, 0},
    {"right of the pivot goes left at a half turn", 0, 1, 2, 0, -1},
    {"right of the pivot goes above at three quarters", 0, 1, 3, -1, 0},
    {"above the pivot goes to its right", -1, 0, 1, 0, 1},
    {"a half turn mirrors both components", 1, -1, 2, -1, 1},
    {"three quarters of (1, 2)", 1, 2, 3, -2, 1},
};

TEST(RotateOffset, TurnsClockwiseOnScreen) {
    for (const TurnCase& c : TURN_CASES) {
        SCOPED_TRACE(c.name);
        const CellOffset got = rotate_offset(c.drow, c.dcol, c.rot);
        EXPECT_EQ(got.drow, c.want_drow);
        EXPECT_EQ(got.dcol, c.want_dcol);
    }
}

// Each picture is the 5 x 5 block around the pivot, which is its centre.
struct ShapeCase {
    const char* name;
    int32_t kind, rot;
    const char* picture;
};

// The turned pictures follow from rotation 0 by turning each offset. L has the offsets (0, 1), (1,
// -1), (1, 0) and (1, 1), and one turn makes them (1, 0), (-1, -1), (0, -1) and (1, -1).
const ShapeCase SHAPE_CASES[] = {
    {"I", 0, 0, "...../...../.1111/...../....."},
    {"O", 1, 0, "...../...../..11./..11./....."},
    {"T", 2, 0, "...../...../.111./..1../....."},
    {"S", 3, 0, "...../...../..11./.11../....."},
    {"Z", 4, 0, "...../...../.11../..11./....."},
    {"J, pivot not covered", 5, 0, "...../...../.1.../.111./....."},
    {"L, pivot not covered", 6, 0, "...../...../...1./.111./....."},
    {"T turned once points its stem left", 2, 1, "...../..1../.11../..1../....."},
    {"T turned twice points its stem up", 2, 2, "...../..1../.111./...../....."},
    {"T turned three times points its stem right", 2, 3, "...../..1../..11./..1../....."},
    {"O turned once sits left of the pivot", 1, 1, "...../...../.11../.11../....."},
    {"O turned twice sits above and left", 1, 2, "...../.11../.11../...../....."},
    {"O turned three times sits above", 1, 3, "...../..11./..11./...../....."},
    {"I turned once stands upright", 0, 1, "...../..1../..1../..1../..1.."},
    {"L turned once", 6, 1, "...../.1.../.1.../.11../....."},
    {"L turned twice", 6, 2, "...../.111./.1.../...../....."},
    {"L turned three times", 6, 3, "...../..11./...1./...1./....."},
};

// Checks piece_cell and lock_piece against the same picture, so the cells that a piece reports and
// the cells it leaves on the board cannot drift apart.
TEST(PieceShapes, CellsAndLockDrawTheShapeAroundThePivot) {
    for (const ShapeCase& c : SHAPE_CASES) {
        SCOPED_TRACE(c.name);
        const Board want = board(c.picture);

        GameState g = new_game(32, VECTOR_SOUTH);
        set_piece(g, c.kind, c.rot, 10, 10);
        // The pivot is at (10, 10), so the block that starts at (8, 8) has it in the centre. It is
        // copied while the board is still empty.
        Board drawn = region(g, 8, 8, 5, 5);
        for (int32_t k = 0; k < 4; ++k) {
            // A start value outside the block makes the range test below fail if piece_cell
            // returns true without writing.
            int32_t row = -1;
            int32_t col = -1;
            ASSERT_TRUE(piece_cell(g, k, row, col));
            // Has to stop the test, because the next line uses these values as an index.
            ASSERT_TRUE(row >= 8 && row < 13 && col >= 8 && col < 13) << row << ", " << col;
            // Adds instead of assigning, so a cell reported twice becomes 2 and no longer matches
            // the picture.
            drawn.bytes[(row - 8) * 5 + (col - 8)] += 1;
        }
        EXPECT_EQ(picture_text(drawn), picture_text(want)) << "as piece_cell numbers it";

        lock_piece(g);
        EXPECT_TRUE(board_is(g, want, 8, 8)) << "as lock_piece writes it";
    }
}

TEST(PieceShapes, LockWritesTheFactionWithoutMark) {
    GameState g = new_game(32, VECTOR_SOUTH);
    // Uses the second faction, because the shape cases above only ever lock the first. The picture
    // expects a plain 2, where a marked cell would show as B.
    set_piece(g, 2, 0, 10, 10, 2);
    lock_piece(g);
    EXPECT_TRUE(board_is(g, board("222/.2."), 10, 9));
}

TEST(PieceCell, NumberOutsideZeroToThreeWritesNothing) {
    const GameState g = new_game(32, VECTOR_SOUTH);
    for (const int32_t k : {4, 5, -1, 100, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(k);
        // Two different start values, so a write to either variable is noticed, and so is a swap
        // of the two.
        int32_t row = -777;
        int32_t col = -888;
        EXPECT_FALSE(piece_cell(g, k, row, col));
        EXPECT_EQ(row, -777);
        EXPECT_EQ(col, -888);
    }
}

TEST(PieceCell, GivesCellsOffTheBoardWithoutTestingThem) {
    GameState g = new_game(32, VECTOR_SOUTH);
    set_piece(g, 0, 0, 0, 0);
    int32_t row = 0;
    int32_t col = 0;
    ASSERT_TRUE(piece_cell(g, 0, row, col));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, -1);
}

// A board size, the cells already on the board, a piece with its pivot, and whether it should fit.
struct FitCase {
    const char* name;
    int32_t size;
    const char* picture;  // placed with its top-left corner at (8, 8)
    int32_t kind, rot, row, col;
    bool fits;
};

const FitCase FIT_CASES[] = {
    {"T on an empty board", 32, ".", 2, 0, 10, 10, true},
    {"T in a ring of cells shaped to it", 32, "22222/21212/2...2/22.22/12121", 2, 0, 10, 10, true},
    {"the same ring with the stem's cell taken", 32, "22222/21212/2...2/22222/12121", 2, 0, 10, 10, false},
    {"one cell on another faction", 32, "...../...../...2./...../.....", 2, 0, 10, 10, false},
    {"one cell on a marked cell", 32, "...../...../...A./...../.....", 2, 0, 10, 10, false},
    {"J over an occupied pivot", 32, "...../...../..1../...../.....", 5, 0, 10, 10, true},
    {"L over an occupied pivot", 32, "...../...../..2../...../.....", 6, 0, 10, 10, true},
    {"I with one cell left of column 0, whose index ends the row above", 32, ".", 0, 0, 5, 0, false},
    {"I against the left edge", 32, ".", 0, 0, 5, 1, true},
    {"I with one cell right of the last column, whose index starts the next row", 32, ".", 0, 0, 5, 30, false},
    {"I against the right edge", 32, ".", 0, 0, 5, 29, true},
    {"T stem up above row 0", 32, ".", 2, 2, 0, 10, false},
    {"T stem up against the top", 32, ".", 2, 2, 1, 10, true},
    {"O below the last row", 32, ".", 1, 0, 31, 5, false},
    {"O on the last two rows", 32, ".", 1, 0, 30, 5, true},
    {"I on a 40 board against its right edge", 40, ".", 0, 0, 5, 37, true},
    {"I one past the right edge of a 40 board", 40, ".", 0, 0, 5, 38, false},
    {"O below a 40 board, inside the cell array", 40, ".", 1, 0, 39, 5, false},
    {"pivot far off the board", 32, ".", 1, 0, -100, 5000, false},
};

TEST(PieceFits, TestsEveryCellAgainstEdgesAndOccupiedCells) {
    for (const FitCase& c : FIT_CASES) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(c.size, VECTOR_SOUTH);
        // The cases without obstacles use the picture ".", which leaves the board empty.
        place(g, board(c.picture), 8, 8);
        set_piece(g, c.kind, c.rot, c.row, c.col);
        // Taken to show that piece_fits is a pure question: the record must be the same after the
        // call, whatever the answer.
        const GameState before = snapshot(g);
        EXPECT_EQ(piece_fits(g, c.row, c.col), c.fits);
        EXPECT_TRUE(same_record(before, g));
    }
}

// The values outside the four vectors, including both ends of the int range, must give "?" and not
// an out-of-range table read.
TEST(VectorName, NamesTheFourVectorsAndNothingElse) {
    const struct {
        int32_t vector;
        const char* name;
    } cases[] = {
        {VECTOR_NORTH, "NORTH"},
        {VECTOR_EAST, "EAST"},
        {VECTOR_SOUTH, "SOUTH"},
        {VECTOR_WEST, "WEST"},
        {4, "?"},
        {-1, "?"},
        {100, "?"},
        {INT_MIN, "?"},
        {INT_MAX, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vector);
        EXPECT_STREQ(vector_name(c.vector), c.name);
    }
}

// The last two rows fix the fallback: a faction other than 1, here 0 and 7, gets the name of the
// second faction in the chosen palette.
TEST(FactionName, FollowsThePaletteAndTheFaction) {
    const struct {
        uint8_t colorblind;
        int32_t faction;
        const char* name;
    } cases[] = {
        {0, 1, "AMBER"},
        {0, 2, "GREEN"},
        {1, 1, "BLUE"},
        {1, 2, "ORANGE"},
        {0, 0, "GREEN"},
        {1, 7, "ORANGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("colorblind ") + std::to_string(c.colorblind) + " faction " +
                     std::to_string(c.faction));
        GameState g = new_game(32, VECTOR_SOUTH);
        g.colorblind = c.colorblind;
        g.piece_faction = c.faction;
        EXPECT_STREQ(faction_name(g), c.name);
    }
}

}  // namespace
