// SPDX-License-Identifier: MIT
// game_tick: gravity timing, the flash, the settle cascade and chains, counted in ticks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

// The half interval at the end of the loop shows that no fourth step comes early. With interval 7
// it runs 24 ticks and expects steps at 7, 14 and 21.
TEST(GameTick, APieceStepsEveryFallIntervalTicksAfterItsSpawn) {
    for (const int32_t interval : {START_INTERVAL, 7, MIN_INTERVAL}) {
        SCOPED_TRACE(interval);
        GameState g = new_game(32, VECTOR_SOUTH);
        // Keeps the vector south through the spawn. A drawn vector could move the piece along a
        // column or upwards, and the test watches for rows going up by one.
        g.vector_locked = 1;
        g.fall_interval = interval;
        ASSERT_TRUE(spawn_piece(g));
        std::vector<int32_t> step_ticks;
        for (int32_t t = 1; t <= 3 * interval + interval / 2; ++t) {
            const int32_t row = g.piece_row;
            game_tick(g);
            if (g.piece_row != row) {
                step_ticks.push_back(t);
                EXPECT_EQ(g.piece_row, row + 1);
                EXPECT_EQ(g.fall_countdown, interval) << "the wait restarts at tick " << t;
            }
        }
        EXPECT_EQ(step_ticks, (std::vector<int32_t>{interval, 2 * interval, 3 * interval}));
    }
}

TEST(GameTick, AFlashLastsSixTicksAndErasesOnlyTheMarkedCells) {
    GameState g = new_game(32, VECTOR_SOUTH);
    place(g, board("..1...../......../2......./AAAAAAAA/12121212/BBBBBBBB"), 26, 24);
    g.phase = PHASE_PURGE;
    g.flash_ticks = FLASH_TICKS;
    // The first five ticks may change nothing but the counter, 6 down to 1. The snapshot is taken
    // again each time, so a single stray change is pinned to its tick.
    for (int32_t t = 1; t <= 5; ++t) {
        SCOPED_TRACE(t);
        GameState want = snapshot(g);
        want.flash_ticks = g.flash_ticks - 1;
        game_tick(g);
        ASSERT_TRUE(same_record(want, g));
    }
    EXPECT_EQ(g.flash_ticks, 1);
    // The sixth tick takes the counter to 0, erases and changes the phase. Sliding begins with the
    // next tick, so the loose cells above the gap are still where they were.
    game_tick(g);
    EXPECT_EQ(g.flash_ticks, 0);
    EXPECT_EQ(g.phase, PHASE_SETTLE);
    EXPECT_TRUE(board_is(g, board("..1...../......../2......./......../12121212/........"), 26, 24))
        << "the erase moves nothing";
}

TEST(GameTick, APauseHoldsTheFlashWhereItWas) {
    GameState g = new_game(32, VECTOR_SOUTH);
    place(g, board("BBBBBBBB"), 31, 0);
    g.phase = PHASE_PURGE;
    g.flash_ticks = 3;
    toggle_halt(g);
    const GameState paused = snapshot(g);
    // More ticks than the 3 left in the flash, so a counter still running under the pause would
    // have reached the erase.
    for (int t = 0; t < 10; ++t) game_tick(g);
    ASSERT_TRUE(same_record(paused, g));
    toggle_halt(g);
    ASSERT_EQ(g.phase, PHASE_PURGE);
    // After the pause the count goes on from 3: two ticks bring it to 1 and the third erases.
    game_tick(g);
    game_tick(g);
    EXPECT_EQ(g.phase, PHASE_PURGE);
    EXPECT_EQ(g.flash_ticks, 1);
    game_tick(g);
    EXPECT_EQ(g.phase, PHASE_SETTLE);
    EXPECT_TRUE(board_is(g, board(".")));
}

// States in which a tick would do something, to show that it does not.
struct FrozenCase {
    const char* name;
    uint32_t phase;
    const char* picture;  // at (26, 0)
    // Both counters are set to 1 where they matter, so the very next tick would act if nothing
    // held it.
    int32_t flash_ticks, fall_countdown;
};

const FrozenCase FROZEN_CASES[] = {
    {"active, one tick before a step", PHASE_ACTIVE, ".", 0, 1},
    {"purge, one tick before the erase", PHASE_PURGE, "AAAAAAAA", 1, 1},
    {"settle with a loose cell", PHASE_SETTLE, "2/./1", 0, 1},
    {"settle with nothing left to move", PHASE_SETTLE, "1", 0, 1},
};

// Returns the game running; callers add the pause, the help or the overflow. A pause must come
// after this, since toggle_halt has to remember the phase set here.
GameState frozen_game(const FrozenCase& c) {
    GameState g = new_game(32, VECTOR_SOUTH);
    place(g, board(c.picture), 26, 0);
    g.phase = c.phase;
    g.flash_ticks = c.flash_ticks;
    g.fall_countdown = c.fall_countdown;
    return g;
}

// Also covers help opened on top of a pause. The snapshot follows show_help, so the record with
// the help showing is what must stay the same.
TEST(GameTick, TheHelpFreezesEveryPhase) {
    for (const FrozenCase& c : FROZEN_CASES) {
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (paused ? ", paused" : ""));
            GameState g = frozen_game(c);
            if (paused) toggle_halt(g);
            show_help(g);
            const GameState before = snapshot(g);
            for (int t = 0; t < 50; ++t) game_tick(g);
            EXPECT_TRUE(same_record(before, g));
        }
    }
}

TEST(GameTick, NothingMovesInAPauseOrAfterTheOverflow) {
    for (const FrozenCase& c : FROZEN_CASES) {
        for (const bool overflow : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overflow ? ", then overflow" : ", paused"));
            GameState g = frozen_game(c);
            if (overflow) {
                // Overwrites the phase but leaves the counters at 1, so the tick has to stop on
                // the phase and not on a counter that ran out.
                g.phase = PHASE_OVERFLOW;
            } else {
                toggle_halt(g);
            }
            const GameState before = snapshot(g);
            for (int t = 0; t < 50; ++t) game_tick(g);
            EXPECT_TRUE(same_record(before, g));
        }
    }
}

// The board at (row, col) before the cascade and after every moving pass.
struct CascadeCase {
    // passes[0] is the starting board and each later entry the board one pass on, so n entries
    // mean n - 1 moving passes. The last entry must be at rest and hold no run long enough to
    // purge, or the cascade would not end in a new piece.
    std::string name;
    int32_t vector;
    int32_t row, col;
    std::vector<std::string> passes;
};

std::string repeat(const std::string& s, const int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A row picture stood on end, one cell per row.
std::string column(const std::string& cells) {
    // Turns "2.1" into "2/./1", with no slash before the first cell, so a row case can be reused
    // for north and south.
    std::string out;
    for (const char ch : cells) {
        if (!out.empty()) out += '/';
        out += ch;
    }
    return out;
}

std::vector<CascadeCase> cascade_cases() {
    // A whole line with one loose cell at the far end, the last line the walk visits.
    const std::string far_end_west = "2." + repeat("12", 15);
    // Both strings fill a line of 32: 15 pairs, one gap and one loose cell. The factions alternate
    // so that closing the gap builds no run.
    const std::string far_end_east = repeat("12", 15) + ".1";
    // In the first case the cells lie in rows 27, 28 and 30. One pass takes them to 28, 29 and 31,
    // the upper one entering the cell that the middle one has just left. The next pass moves only
    // the upper two, as the third is on the edge.
    return {
        {"south, column 5", VECTOR_SOUTH, 26, 5, {"./1/2/./1/.", "././1/2/./1", "./././1/2/1"}},
        {"north, column 0", VECTOR_NORTH, 0, 0, {"./1/././2", "1/././2/.", "1/./2/./.", "1/2/././."}},
        {"east, row 0 keeps its order", VECTOR_EAST, 0, 27, {".12..", "..12.", "...12"}},
        {"west, row 5", VECTOR_WEST, 5, 0, {"..21..2", ".21..2.", "21..2..", "21.2...", "212...."}},
        {"south, a stack slides as a whole beside other columns",
         VECTOR_SOUTH,
         26,
         0,
         {"1.2./2.../1..1/..../..1./.2.2",
          "..../1.2./2.../1..1/..../.212",
          "..../..../1.2./2.../1..1/.212",
          "..../..../..../1.2./2..1/1212",
          "..../..../..../1.../2.21/1212"}},
        {"east, the last row's cell on the west edge", VECTOR_EAST, 31, 0, {far_end_west, ".2" + repeat("12", 15)}},
        {"west, the last row's cell on the east edge", VECTOR_WEST, 31, 0, {far_end_east, repeat("12", 15) + "1."}},
        {"south, the last column's cell on row 0",
         VECTOR_SOUTH,
         0,
         31,
         {column(far_end_west), column(".2" + repeat("12", 15))}},
        {"north, the last column's cell on the bottom row",
         VECTOR_NORTH,
         0,
         31,
         {column(far_end_east), column(repeat("12", 15) + "1.")}},
    };
}

// Each moving pass takes one whole tick and keeps the phase. It takes one further tick, whose pass
// finds nothing to move, to end the cascade, so n moving passes cost n + 1 ticks.
TEST(GameTick, SettleSlidesEveryLooseCellOneStepPerTick) {
    for (const CascadeCase& c : cascade_cases()) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, c.vector);
        place(g, board(c.passes[0]), c.row, c.col);
        g.phase = PHASE_SETTLE;
        for (size_t pass = 1; pass < c.passes.size(); ++pass) {
            SCOPED_TRACE(pass);
            game_tick(g);
            ASSERT_EQ(g.phase, PHASE_SETTLE);
            ASSERT_TRUE(board_is(g, board(c.passes[pass]), c.row, c.col));
        }
        game_tick(g);
        EXPECT_EQ(g.phase, PHASE_ACTIVE) << "the pass that moves nothing brings the next piece";
        EXPECT_TRUE(board_is(g, board(c.passes.back()), c.row, c.col));
        EXPECT_EQ(g.piece_row, 14);
        EXPECT_EQ(g.piece_col, 14);
        // The new piece starts with a full wait; none of the cascade's ticks count toward its
        // first step.
        EXPECT_EQ(g.fall_countdown, g.fall_interval);
    }
}

// Runs the same boards through settle_pass itself, without the tick around it. The last call must
// return false and change no field, which shows that spawning and the phase change belong to
// game_tick.
TEST(SettlePass, ReportsWhetherItMovedAndLeavesThePhase) {
    for (const CascadeCase& c : cascade_cases()) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, c.vector);
        place(g, board(c.passes[0]), c.row, c.col);
        g.phase = PHASE_SETTLE;
        for (size_t pass = 1; pass < c.passes.size(); ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_TRUE(settle_pass(g));
            ASSERT_TRUE(board_is(g, board(c.passes[pass]), c.row, c.col));
        }
        const GameState settled = snapshot(g);
        EXPECT_FALSE(settle_pass(g));
        EXPECT_TRUE(same_record(settled, g));
    }
}

TEST(GameTick, ACellLooseBeforeThePurgeSlidesAllTheWayDown) {
    GameState g = new_game(32, VECTOR_SOUTH);
    place(g, board("2"), 3, 20);
    place(g, board("AAAAAAAA"), 31, 0);
    g.phase = PHASE_PURGE;
    g.flash_ticks = FLASH_TICKS;
    // The whole flash. The loose cell at row 3 must wait for it, although it has had room below it
    // from the start.
    for (int32_t t = 1; t <= 6; ++t) game_tick(g);
    ASSERT_EQ(g.phase, PHASE_SETTLE);
    ASSERT_TRUE(board_is(g, board("2"), 3, 20));
    // One row per tick from tick 7: row 3 + t - 6, which is 4 on tick 7 and 31 on tick 34. Tick 35
    // then finds nothing to move.
    for (int32_t t = 7; t <= 34; ++t) {
        SCOPED_TRACE(t);
        game_tick(g);
        ASSERT_EQ(g.phase, PHASE_SETTLE);
        ASSERT_TRUE(board_is(g, board("2"), 3 + t - 6, 20));
    }
    game_tick(g);
    EXPECT_EQ(g.phase, PHASE_ACTIVE);
    EXPECT_TRUE(board_is(g, board("2"), 31, 20));
}

TEST(GameTick, APurgeThatLeavesNothingLooseBringsThePieceOnTheSeventhTick) {
    GameState g = new_game(32, VECTOR_WEST);
    // Eight cells of faction 1 down column 0, rows 0 to 7, so the run is vertical. The 2 in row 8
    // breaks it off and is left over.
    place(g, board("1/1/1/1/1/1/1/1/2"), 0, 0);
    // mark_purges returns the number of cells it marked. The phase and the flash counter are set
    // by hand below, as calling it directly skips the lock that would start the flash.
    ASSERT_EQ(mark_purges(g), 8);
    g.phase = PHASE_PURGE;
    g.flash_ticks = FLASH_TICKS;
    for (int32_t t = 1; t <= 6; ++t) {
        game_tick(g);
        EXPECT_EQ(g.phase, t < 6 ? PHASE_PURGE : PHASE_SETTLE) << "tick " << t;
    }
    // Even with nothing loose, the settle phase takes one tick to find that out.
    game_tick(g);
    EXPECT_EQ(g.phase, PHASE_ACTIVE);
    EXPECT_TRUE(board_is(g, board("2"), 8, 0)) << "the faction 2 cell already lay on the west edge";
}

TEST(GameTick, AChainPurgesTheRunThatTheCascadeBuilt) {
    GameState g = new_game(32, VECTOR_SOUTH);
    place(g, board(".......2/2222222./1111...."), 29, 0);
    set_piece(g, 0, 0, 31, 5);  // an I that fills (31, 4) to (31, 7)
    // Called directly, so the lock happens at tick 0 and the flash still has its full count when
    // the timeline starts.
    ASSERT_TRUE(step_piece(g));
    ASSERT_EQ(g.phase, PHASE_PURGE);
    EXPECT_EQ(g.flash_ticks, FLASH_TICKS);
    EXPECT_EQ(g.purges, 1);
    // 1 for the lock and 10 for the purge. The chained purge later adds only its 10, to reach 21,
    // because no piece locks for it.
    EXPECT_EQ(g.threat, 11);

    // The erase on tick 6 opens row 31. Tick 7 drops the seven cells of row 30 and the single one
    // above column 7; tick 8 drops that one into the last gap. The run is complete then, but it is
    // marked only on tick 9, by the pass that moves nothing.
    const struct {
        int32_t tick;
        uint32_t phase;
        int32_t flash_ticks;  // while the cascade runs
        const char* board;    // rows 29 to 31
        int32_t purges, threat;
    } timeline[] = {
        {1, PHASE_PURGE, 5, ".......2/2222222./AAAAAAAA", 1, 11},
        {5, PHASE_PURGE, 1, ".......2/2222222./AAAAAAAA", 1, 11},
        {6, PHASE_SETTLE, 0, ".......2/2222222./........", 1, 11},
        {7, PHASE_SETTLE, 0, "......../.......2/2222222.", 1, 11},
        {8, PHASE_SETTLE, 0, "......../......../22222222", 1, 11},
        {9, PHASE_PURGE, 6, "......../......../BBBBBBBB", 2, 21},
        {14, PHASE_PURGE, 1, "......../......../BBBBBBBB", 2, 21},
        {15, PHASE_SETTLE, 0, "......../......../........", 2, 21},
        {16, PHASE_ACTIVE, 0, "......../......../........", 2, 21},
    };
    int32_t tick = 0;
    for (const auto& at : timeline) {
        SCOPED_TRACE(at.tick);
        // `tick` carries on between entries, so they must be in rising order. Ticks left out of
        // the list are played but not checked.
        for (; tick < at.tick; ++tick) game_tick(g);
        EXPECT_EQ(g.phase, at.phase);
        EXPECT_TRUE(board_is(g, board(at.board), 29, 0));
        EXPECT_EQ(g.purges, at.purges);
        EXPECT_EQ(g.threat, at.threat);
        // The spawn on the last entry may draw a new vector, so the vector is checked only until
        // then.
        if (at.phase != PHASE_ACTIVE) {
            EXPECT_EQ(g.flash_ticks, at.flash_ticks);
            EXPECT_EQ(g.vector, VECTOR_SOUTH) << "no piece spawned yet";
        }
    }
    EXPECT_EQ(g.piece_row, 14);
    EXPECT_TRUE(piece_fits(g, g.piece_row, g.piece_col));
}

TEST(GameTick, ACascadeEndingWithTheSpawnPointTakenEndsTheGame) {
    GameState g = new_game(32, VECTOR_WEST);
    // Two rows of 17 cells reach from the west edge to column 16, so nothing is loose, and they
    // cover the spawn point at (14, 14). The factions alternate along the rows and between them,
    // so no run is marked either.
    const char* settled = "12121212121212121/21212121212121212";
    place(g, board(settled), 14, 0);
    g.phase = PHASE_SETTLE;
    // One tick does it all: the pass moves nothing, no run is found, and the spawn has no room.
    game_tick(g);
    EXPECT_EQ(g.phase, PHASE_OVERFLOW);
    EXPECT_TRUE(board_is(g, board(settled), 14, 0));
    const GameState over = snapshot(g);
    for (int t = 0; t < 20; ++t) game_tick(g);
    EXPECT_TRUE(same_record(over, g));
}

}  // namespace
