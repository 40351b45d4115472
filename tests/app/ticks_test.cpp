// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/playing_app.h"

namespace {

struct TickCase {
    const char* name;
    uint32_t anchor;
    uint32_t now;
    int32_t ticks;
    uint32_t anchor_after;
};

const TickCase TickCases[] = {
    {"54 ms behind runs nothing", 1000, 1054, 0, 1000},
    {"55 ms behind runs one and catches up", 1000, 1055, 1, 1055},
    {"219 ms behind runs three and keeps the 54 ms remainder", 1000, 1219, 3, 1165},
    {"220 ms behind runs four", 1000, 1220, 4, 1220},
    {"230 ms behind runs four and drops the remainder", 1000, 1230, 4, 1230},
    {"300 ms behind runs four and drops the backlog", 1000, 1300, 4, 1300},
    {"nothing behind runs nothing", 1000, 1000, 0, 1000},
    {"55 ms across the wrap runs one", 0xFFFFFFF0u, 39, 1, 39},
    {"165 ms across the wrap runs three", 0xFFFFFFA0u, 69, 3, 69},
    {"two ticks, the second after the wrap", 0xFFFFFFC0u, 60, 2, 46},
    {"a stall across the wrap runs four", 0xFFFFFF00u, 500, 4, 500},
};

// The fall countdown drops once per tick, which shows how often game_tick ran.
TEST(FixedRateTicks, RunsWhatIsDueUpToFourPerPass) {
    for (const TickCase& c : TickCases) {
        SCOPED_TRACE(c.name);
        App app;
        start_playing(app);
        const int32_t countdown = app.game.fall_countdown;
        uint32_t anchor = c.anchor;
        EXPECT_EQ(run_due_ticks(app, c.now, anchor), c.ticks);
        EXPECT_EQ(anchor, c.anchor_after);
        EXPECT_EQ(app.game.fall_countdown, countdown - c.ticks);
    }
}

TEST(FixedRateTicks, TheRemainderCarriesIntoTheNextPass) {
    App app;
    start_playing(app);
    uint32_t anchor = 1000;
    EXPECT_EQ(run_due_ticks(app, 1219, anchor), 3);
    EXPECT_EQ(run_due_ticks(app, 1220, anchor), 1);
    EXPECT_EQ(anchor, 1220u);
}

// After four ticks the anchor restarts at now: the next tick is 55 ms later.
TEST(FixedRateTicks, ADroppedBacklogIsNotMadeUpLater) {
    App app;
    start_playing(app);
    uint32_t anchor = 1000;
    EXPECT_EQ(run_due_ticks(app, 1300, anchor), 4);
    EXPECT_EQ(run_due_ticks(app, 1354, anchor), 0);
    EXPECT_EQ(run_due_ticks(app, 1355, anchor), 1);
}

// Passes every 20 ms for a few seconds keep exactly one tick per 55 ms, wrap included.
TEST(FixedRateTicks, KeepsItsRateAcrossTheWrap) {
    App app;
    start_playing(app);
    const uint32_t start = 0xFFFFF000u;
    uint32_t anchor = start;
    int32_t total = 0;
    for (uint32_t elapsed = 0; elapsed <= 11000; elapsed += 20) {
        app.game.phase = PHASE_HALT;  // keep the game still; only the count matters here
        total += run_due_ticks(app, start + elapsed, anchor);
    }
    EXPECT_EQ(total, 11000 / 55);
}

}  // namespace
