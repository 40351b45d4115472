// SPDX-License-Identifier: MIT
// spawn_piece: the draws it takes from rand, the piece it makes of them and where.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

// Counts the draws by looking at the next one. After two draws, std::rand must return the third
// value of the sequence, d[2]; after three, d[3]. The draw saved by the lock is the one for the
// vector.
TEST(SpawnPiece, TakesTwoDrawsWithTheLockOnAndThreeWithItOff) {
    const struct {
        const char* name;
        uint8_t locked;
        int draws;
    } cases[] = {{"lock on", 1, 2}, {"lock off", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, VECTOR_WEST);
        g.vector_locked = c.locked;
        const std::vector<int> d = draws_after(99, 4);
        // Seeds again after the sequence has been listed, so that spawn_piece starts from its
        // first value.
        std::srand(99);
        ASSERT_TRUE(spawn_piece(g));
        EXPECT_EQ(std::rand(), d[c.draws]);
    }
}

TEST(SpawnPiece, MakesKindFactionAndVectorFromTheDrawsInThatOrder) {
    GameState g = new_game(48, VECTOR_WEST);
    // 33 of the 100 spawns have the lock on and take 2 draws, the other 67 take 3. That makes 267,
    // so d[267] at the end is well within the 400.
    const std::vector<int> d = draws_after(20240601, 400);
    std::srand(20240601);
    size_t next = 0;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        g.vector_locked = i % 3 == 1;
        // Values a spawn must overwrite, so that a field it failed to reset would show in the
        // comparison.
        g.piece_rot = 3;
        g.piece_row = 0;
        g.piece_col = 0;
        g.fall_interval = 3 + i % 10;
        g.fall_countdown = -5;
        g.phase = i % 2 ? PHASE_SETTLE : PHASE_ACTIVE;

        GameState want = snapshot(g);
        want.piece_kind = kind_of_draw(d[next]);
        want.piece_faction = faction_of_draw(d[next + 1]);
        if (!g.vector_locked) want.vector = vector_of_draw(d[next + 2]);
        want.piece_rot = 0;
        // The spawn point is size / 2 - 2 in both directions: 22 on this board, 14 on one of 32.
        want.piece_row = 22;
        want.piece_col = 22;
        want.fall_countdown = g.fall_interval;
        // Reads the lock before the spawn, in step with the draws it is about to take.
        next += g.vector_locked ? 2 : 3;

        ASSERT_TRUE(spawn_piece(g));
        ASSERT_TRUE(same_record(want, g));
    }
    EXPECT_EQ(std::rand(), d[next]);
}

// Expects about 2000 of each kind from 0 to 5 and 4000 of kind 6, all within 400. Nothing is
// locked into the board between spawns, so the spawn point stays free.
TEST(SpawnPiece, DrawsTheLTwiceAsOftenAsEachOtherKind) {
    GameState g = new_game(32, VECTOR_SOUTH);
    std::srand(5);
    constexpr int SPAWNS = 16000;
    int count[7] = {};
    for (int i = 0; i < SPAWNS; ++i) {
        ASSERT_TRUE(spawn_piece(g));
        ASSERT_TRUE(g.piece_kind >= 0 && g.piece_kind <= 6) << g.piece_kind;
        ++count[g.piece_kind];
    }
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(count[k], SPAWNS / 8, SPAWNS / 40) << "kind " << k;
    }
    EXPECT_NEAR(count[6], SPAWNS / 4, SPAWNS / 40) << "the L";
}

// A seed whose first draw gives this kind.
unsigned seed_for_kind(const int32_t kind) {
    // Ends only when a seed is found, so `kind` must be one that kind_of_draw can return. It
    // leaves std::rand one draw on, which is why the caller seeds again.
    for (unsigned s = 1;; ++s) {
        std::srand(s);
        if (kind_of_draw(std::rand()) == kind) return s;
    }
}

struct BlockCase {
    const char* name;
    int32_t size;
    int32_t kind;
    int32_t drow, dcol;  // the one occupied cell, from the spawn pivot
    const char* glyph;
    bool fits;
};

// The glyphs A and B are marked cells of factions 1 and 2; they block a piece just as unmarked
// ones do.
const BlockCase BLOCK_CASES[] = {
    {"I on its last cell", 32, 0, 0, 2, "1", false},
    {"I under a cell below it", 32, 0, 1, 0, "1", true},
    {"O on its lower right", 48, 1, 1, 1, "2", false},
    {"O beside a cell to its left", 48, 1, 0, -1, "2", true},
    {"T on its stem", 64, 2, 1, 0, "A", false},
    {"T beside its stem", 64, 2, 1, 1, "A", true},
    {"S on its lower left", 32, 3, 1, -1, "B", false},
    {"S beside a cell to its left", 32, 3, 0, -1, "B", true},
    {"Z on its lower right", 40, 4, 1, 1, "1", false},
    {"Z beside a cell to its right", 40, 4, 0, 1, "1", true},
    {"J on its lower left", 32, 5, 1, -1, "2", false},
    {"J over an occupied pivot", 32, 5, 0, 0, "2", true},
    {"L on its top", 32, 6, 0, 1, "1", false},
    {"L over an occupied pivot", 32, 6, 0, 0, "1", true},
};

TEST(SpawnPiece, ReportsABlockedSpawnPointAndLeavesThePhase) {
    for (const BlockCase& c : BLOCK_CASES) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(c.size, VECTOR_SOUTH);
        const int32_t p = spawn_pivot(c.size);
        place(g, board(c.glyph), p + c.drow, p + c.dcol);
        g.fall_interval = 7;
        g.fall_countdown = 5;
        g.phase = PHASE_SETTLE;
        const unsigned seed = seed_for_kind(c.kind);
        std::srand(seed);

        EXPECT_EQ(spawn_piece(g), c.fits);
        // The piece fields are written even when the piece does not fit.
        EXPECT_EQ(g.piece_kind, c.kind);
        EXPECT_EQ(g.piece_row, p);
        EXPECT_EQ(g.piece_col, p);
        EXPECT_EQ(g.piece_rot, 0);
        EXPECT_EQ(g.phase, PHASE_SETTLE);
        // The countdown restarts only for a piece that fits; a blocked one leaves the old 5.
        EXPECT_EQ(g.fall_countdown, c.fits ? 7 : 5);
        EXPECT_TRUE(board_is(g, board(c.glyph), p + c.drow, p + c.dcol));
    }
}

}  // namespace
