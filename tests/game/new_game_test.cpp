// SPDX-License-Identifier: MIT
// game_init and game_restart: what a new game looks like and how the generator is seeded.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

// Checks the state that game_init and game_restart leave behind and the random draws they use.
// expect_fresh_game holds what both must produce, and the tests add the points where they differ,
// such as colorblind. The draw tests get the expected sequence from draws_after, seed again with
// the same value, run the game call and match kind, faction and vector to the draws in that order.
// Seeding happens on the first game_init of a process, so that case runs in a child process.
void expect_fresh_game(const GameState& g, const int32_t size) {
    EXPECT_EQ(g.size, size);
    // A single dot is enough for the whole board: board_is compares that one cell and reports any
    // other nonzero byte as a stray.
    EXPECT_TRUE(board_is(g, board(".")));
    EXPECT_EQ(g.threat, 0);
    EXPECT_EQ(g.purges, 0);
    EXPECT_EQ(g.fall_interval, START_INTERVAL);
    EXPECT_EQ(g.fall_countdown, START_INTERVAL);
    EXPECT_EQ(g.phase, PHASE_ACTIVE);
    EXPECT_EQ(g.piece_row, spawn_pivot(size));
    EXPECT_EQ(g.piece_col, spawn_pivot(size));
    EXPECT_EQ(g.piece_rot, 0);
    EXPECT_TRUE(g.piece_kind >= 0 && g.piece_kind <= 6) << g.piece_kind;
    EXPECT_TRUE(g.piece_faction == 1 || g.piece_faction == 2) << g.piece_faction;
    EXPECT_TRUE(g.vector >= 0 && g.vector <= 3) << g.vector;
    EXPECT_EQ(g.vector_locked, 0);
    EXPECT_EQ(g.help_shown, 0);
}

TEST(GameInit, ClampsTheSizeToThirtyTwoToSixtyFour) {
    const struct {
        int32_t wanted;
        int32_t size;
    } cases[] = {
        {0, 32},
        {31, 32},
        {32, 32},
        {33, 33},
        {40, 40},
        {48, 48},
        {63, 63},
        {64, 64},
        {65, 64},
        {100, 64},
        {-1, 32},
        {-64, 32},
        {INT_MIN, 32},
        {INT_MAX, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        GameState g;
        std::memset(&g, 0, sizeof g);
        game_init(g, c.wanted);
        expect_fresh_game(g, c.size);
    }
}

// The pivots are written as numbers instead of calling spawn_pivot, so the helper's formula isn't
// used to check itself. Odd sizes round down: 63 / 2 - 2 is 29.
TEST(GameInit, PivotSitsTwoCellsUpAndLeftOfTheCentre) {
    const struct {
        int32_t size;
        int32_t pivot;
    } cases[] = {{32, 14}, {33, 14}, {48, 22}, {63, 29}, {64, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const GameState g = new_game(c.size, VECTOR_SOUTH);
        EXPECT_EQ(g.piece_row, c.pivot);
        EXPECT_EQ(g.piece_col, c.pivot);
    }
}

TEST(GameInit, ClearsEverythingAnOldGameLeft) {
    GameState g;
    // Filling with a nonzero byte dirties every field and the cells past 48 x 48, so a value that
    // game_init fails to write shows up.
    std::memset(&g, 0xA5, sizeof g);
    g.phase = PHASE_OVERFLOW;
    g.phase_before_halt = PHASE_SETTLE;
    g.vector_locked = 1;
    g.colorblind = 1;
    g.help_shown = 1;
    game_init(g, 48);
    expect_fresh_game(g, 48);
    // Tested here and not in expect_fresh_game, because a restart keeps colorblind.
    EXPECT_EQ(g.colorblind, 0);
    EXPECT_EQ(g.flash_ticks, 0);
    EXPECT_EQ(g.phase_before_halt, 0u);
}

TEST(GameRestart, KeepsSizeAndPaletteAndClearsTheRest) {
    GameState g = new_game(48, VECTOR_EAST);
    place(g, board("1212/2121/AB.."), 0, 0);
    // Eight cells from column 40 of row 47 end at (47, 47), so clearing must reach the last cell
    // of a 48 board.
    place(g, board("22222222"), 47, 40);
    g.threat = 99;
    g.purges = 7;
    g.fall_interval = 5;
    g.fall_countdown = 2;
    g.phase = PHASE_OVERFLOW;
    g.vector_locked = 1;
    g.colorblind = 1;
    g.help_shown = 1;
    game_restart(g);
    expect_fresh_game(g, 48);
    EXPECT_EQ(g.colorblind, 1);
}

TEST(GameRestart, DrawsANewVectorEvenWhenTheLockWasOn) {
    GameState g = new_game(32, VECTOR_WEST);
    g.vector_locked = 1;
    // Three draws belong to the restart; the fourth shows where the generator stands afterwards.
    // One draw more or fewer would make the next rand differ from d[3].
    const std::vector<int> d = draws_after(4242, 4);
    std::srand(4242);
    game_restart(g);
    EXPECT_EQ(g.piece_kind, kind_of_draw(d[0]));
    EXPECT_EQ(g.piece_faction, faction_of_draw(d[1]));
    EXPECT_EQ(g.vector, vector_of_draw(d[2]));
    EXPECT_EQ(std::rand(), d[3]) << "restart consumes exactly three draws";
}

TEST(GameInit, LaterCallsDrawOnWithoutSeedingAgain) {
    GameState g = new_game(32, VECTOR_SOUTH);  // the process's seeding, if it is the first
    // Draws 0 to 2 go to the first game, draw 3 to the test's own rand call and draws 4 to 6 to
    // the second game. A reseed inside either call would break the sequence.
    const std::vector<int> d = draws_after(777, 7);
    std::srand(777);
    game_init(g, 48);
    EXPECT_EQ(g.piece_kind, kind_of_draw(d[0]));
    EXPECT_EQ(g.piece_faction, faction_of_draw(d[1]));
    EXPECT_EQ(g.vector, vector_of_draw(d[2]));
    EXPECT_EQ(std::rand(), d[3]);
    game_init(g, 64);
    EXPECT_EQ(g.piece_kind, kind_of_draw(d[4]));
    EXPECT_EQ(g.piece_faction, faction_of_draw(d[5]));
    EXPECT_EQ(g.vector, vector_of_draw(d[6]));
}

// Runs in a process of its own, where this is the first game_init.
[[noreturn]] void first_init_seeds_from_clock_and_address() {
    // Passed to game_init directly, because the address of this very record goes into the seed
    // worked out below.
    static GameState g;
    const time_t before = std::time(nullptr);
    game_init(g, 32);
    const time_t after = std::time(nullptr);
    // Must be drawn before the loop, where draws_after reseeds the generator.
    const int next = std::rand();
    // The clock may tick during game_init, so each second from before to after is tried as the
    // seed.
    for (time_t t = before; t <= after; ++t) {
        const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g));
        const std::vector<int> d = draws_after(static_cast<uint32_t>(t) ^ address, 4);
        if (g.piece_kind == kind_of_draw(d[0]) && g.piece_faction == faction_of_draw(d[1]) &&
            g.vector == vector_of_draw(d[2]) && next == d[3]) {
            std::exit(0);
        }
    }
    std::exit(1);
}

TEST(GameInitDeathTest, FirstCallSeedsFromTheClockAndTheRecordAddress) {
    // The threadsafe style runs the test binary afresh for the child. A plain fork would inherit a
    // process in which earlier tests may already have done the seeding.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(first_init_seeds_from_clock_and_address(), testing::ExitedWithCode(0), "");
}

}  // namespace
