// SPDX-License-Identifier: MIT
// Long random play on every board size with the model's invariants checked after every step.
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/invariants.h"
#include "game/random_play.h"

namespace {

constexpr int64_t SOAK_TICKS_PER_SIZE = 350000;

class SoakTicks : public testing::TestWithParam<int32_t> {};

TEST_P(SoakTicks, RandomPlayKeepsEveryInvariant) {
    static GameState g;
    game_init(g, GetParam());
    // Fixed draws after the first game_init, so a failure replays the same way.
    srand(static_cast<unsigned>(GetParam()));
    game_restart(g);
    std::mt19937 rng(static_cast<uint32_t>(GetParam()) * 7919u);

    PlayTally tally{};
    InvariantReport report{};
    ASSERT_TRUE(game_invariants_hold(g, report)) << report.text;
    static GameState before;
    int64_t step = 0;
    while (tally.ticks < SOAK_TICKS_PER_SIZE) {
        before = g;
        const StepKind kind = play_random_step(g, rng, tally);
        ++step;
        ASSERT_TRUE(game_invariants_hold(g, report)) << "step " << step << ": " << report.text;
        ASSERT_TRUE(game_step_valid(before, g, kind, report)) << "step " << step << ": " << report.text;
    }

    // The soak is only worth its time if it reached the deep states.
    EXPECT_GT(tally.locks, 1000);
    EXPECT_GT(tally.purges, 0);
    EXPECT_GT(tally.chains, 0);
    EXPECT_GT(tally.games, 10);
    RecordProperty("locks", static_cast<int>(tally.locks));
    RecordProperty("purges", static_cast<int>(tally.purges));
    RecordProperty("chains", static_cast<int>(tally.chains));
    RecordProperty("games", static_cast<int>(tally.games));
}

INSTANTIATE_TEST_SUITE_P(BoardSizes, SoakTicks, testing::Values(32, 48, 64),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "Board" + std::to_string(info.param);
                         });

}  // namespace
