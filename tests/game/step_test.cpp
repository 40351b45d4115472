// SPDX-License-Identifier: MIT
// step_piece: one gravity step toward the vector, or the lock and what follows it.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

// The picture gives the obstacles, by its top left corner, while `row` and `col` are the pivot of
// the piece, which need not be its corner.
struct MoveCase {
    const char* name;
    int32_t vector;
    const char* picture;  // placed at (pic_row, pic_col)
    int32_t pic_row, pic_col;
    int32_t kind, rot, row, col;
    int32_t want_row, want_col;
};

// Kind 2 at rotation 0 covers the pivot, the cells to its left and right, and the one below. At
// (10, 10) moving south it ends on (11, 9) to (11, 11) and (12, 10), so an obstacle at (12, 11) is
// cleared.
const MoveCase MOVE_CASES[] = {
    {"north moves up a row", VECTOR_NORTH, ".", 0, 0, 2, 0, 10, 10, 9, 10},
    {"east moves right a column", VECTOR_EAST, ".", 0, 0, 2, 0, 10, 10, 10, 11},
    {"south moves down a row", VECTOR_SOUTH, ".", 0, 0, 2, 0, 10, 10, 11, 10},
    {"west moves left a column", VECTOR_WEST, ".", 0, 0, 2, 0, 10, 10, 10, 9},
    {"north from the bottom edge", VECTOR_NORTH, ".", 0, 0, 2, 0, 30, 10, 29, 10},
    {"south into the last row", VECTOR_SOUTH, ".", 0, 0, 2, 0, 29, 10, 30, 10},
    {"east from the west edge", VECTOR_EAST, ".", 0, 0, 0, 0, 5, 1, 5, 2},
    {"south past a cell diagonally below", VECTOR_SOUTH, "..1", 12, 9, 2, 0, 10, 10, 11, 10},
    {"south over a cell that was beside it", VECTOR_SOUTH, "2...2", 11, 8, 2, 0, 10, 10, 11, 10},
};

TEST(StepPiece, MovesOneCellTowardTheVectorWhenThereIsRoom) {
    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, c.vector);
        place(g, board(c.picture), c.pic_row, c.pic_col);
        set_piece(g, c.kind, c.rot, c.row, c.col);
        g.fall_countdown = 4;
        // The snapshot is taken after the setup, so the comparison also requires a plain move to
        // leave the countdown at 4: the timer is not step_piece's business here.
        GameState want = snapshot(g);
        want.piece_row = c.want_row;
        want.piece_col = c.want_col;

        EXPECT_FALSE(step_piece(g));
        EXPECT_TRUE(same_record(want, g));
    }
}

// Each lock case ends with the board of `after` at (pic_row, pic_col).
struct LockCase {
    const char* name;
    int32_t vector;
    const char* before;
    const char* after;
    int32_t pic_row, pic_col;
    int32_t kind, rot, row, col, faction;
};

const LockCase LOCK_CASES[] = {
    {"T with its stem on the last row, south", VECTOR_SOUTH, "...", "222/.2.", 30, 9, 2, 0, 30, 10, 2},
    {"I on row 0, north", VECTOR_NORTH, "....", "1111", 0, 9, 0, 0, 0, 10, 1},
    {"I against the east edge", VECTOR_EAST, "....", "2222", 5, 28, 0, 0, 5, 29, 2},
    {"I against the west edge", VECTOR_WEST, "....", "1111", 5, 0, 0, 0, 5, 1, 1},
    {"T on a cell below its stem, free to move sideways",
     VECTOR_SOUTH,
     ".../.../.2.",
     "111/.1./.2.",
     10,
     9,
     2,
     0,
     10,
     10,
     1},
    {"S east against a cell right of its top", VECTOR_EAST, "...1/....", ".221/22..", 10, 10, 3, 0, 10, 11, 2},
    {"O turned once, north under a cell", VECTOR_NORTH, "1./../..", "1./22/22", 9, 10, 1, 1, 10, 11, 2},
};

TEST(StepPiece, LocksAPieceThatCannotMoveAndSpawnsTheNext) {
    for (const LockCase& c : LOCK_CASES) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, c.vector);
        place(g, board(c.before), c.pic_row, c.pic_col);
        set_piece(g, c.kind, c.rot, c.row, c.col, c.faction);
        g.threat = 40;
        g.fall_interval = 9;
        g.fall_countdown = 2;

        // True means the piece locked, whatever followed from it; a plain move returns false.
        EXPECT_TRUE(step_piece(g));
        EXPECT_TRUE(board_is(g, board(c.after), c.pic_row, c.pic_col));
        EXPECT_EQ(g.threat, 41);
        EXPECT_EQ(g.phase, PHASE_ACTIVE);
        // The new piece has its pivot at 32 / 2 - 2 = 14. Its kind, faction and vector are not
        // checked, because std::rand is not seeded here.
        EXPECT_EQ(g.piece_row, 14);
        EXPECT_EQ(g.piece_col, 14);
        EXPECT_EQ(g.piece_rot, 0);
        // The spawn restarts the wait from fall_interval, so the 2 left over from the old piece is
        // gone.
        EXPECT_EQ(g.fall_countdown, 9);
        EXPECT_TRUE(piece_fits(g, g.piece_row, g.piece_col));
    }
}

TEST(StepPiece, ALockThatCompletesARunStartsTheFlashWithoutASpawn) {
    GameState g = new_game(32, VECTOR_SOUTH);
    place(g, board("2222...."), 30, 0);
    place(g, board("1111...."), 31, 0);
    set_piece(g, 0, 0, 31, 5);
    g.threat = 20;
    g.fall_countdown = 2;
    // With the lock off, a spawn would also draw a vector, so an early one could show in that
    // field as well as in the draws.
    g.vector_locked = 0;
    GameState want = snapshot(g);
    place(want, board("AAAAAAAA"), 31, 0);
    // 20, plus 1 for the lock, plus 10 for the purge.
    want.threat = 31;
    want.purges = 1;
    want.phase = PHASE_PURGE;
    want.flash_ticks = FLASH_TICKS;

    const std::vector<int> d = draws_after(31, 1);
    // Puts std::rand back at the start of the listed sequence. If the step draws nothing, the next
    // value is still d[0].
    std::srand(31);
    EXPECT_TRUE(step_piece(g));
    EXPECT_TRUE(board_is(g, board("2222..../AAAAAAAA"), 30, 0));
    EXPECT_TRUE(same_record(want, g)) << "the piece fields still describe the locked I";
    EXPECT_EQ(std::rand(), d[0]) << "no piece was drawn";
}

TEST(StepPiece, ALockWithTheSpawnPointTakenEndsTheGame) {
    GameState g = new_game(32, VECTOR_SOUTH);
    place(g, board("1/2"), 14, 14);  // every kind has a cell on one of these
    set_piece(g, 2, 0, 30, 3, 2);
    g.fall_countdown = 5;

    // The lock itself succeeds, so the step returns true and scores; it is the spawn after it that
    // finds no room.
    EXPECT_TRUE(step_piece(g));
    EXPECT_EQ(g.phase, PHASE_OVERFLOW);
    // A blocked spawn does not restart the countdown, though it does move the piece fields to the
    // spawn point.
    EXPECT_EQ(g.fall_countdown, 5);
    EXPECT_EQ(g.threat, 1);
    EXPECT_EQ(g.piece_row, 14);
    EXPECT_EQ(g.piece_col, 14);
    EXPECT_FALSE(piece_fits(g, 14, 14));
    EXPECT_EQ(picture_text(region(g, 30, 2, 2, 3)), picture_text(board("222/.2.")));
    EXPECT_EQ(picture_text(region(g, 14, 14, 2, 1)), picture_text(board("1/2")));
    // Two cells placed and four locked: the piece that did not fit is not written to the board.
    EXPECT_EQ(occupied_cells(g), 6);
}

}  // namespace
