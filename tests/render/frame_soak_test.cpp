// SPDX-License-Identifier: MIT
// Thousands of frames of random play on the software renderer: after every frame each
// board cell shows what the model holds there, through flashes, cascades and new games.
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "canvas.h"
#include "game/game.h"
#include "game/invariants.h"
#include "game/random_play.h"

namespace {

// Enough for several cascades on every board: with 1,000 some boards saw none.
constexpr int FRAMES_PER_SIZE = 2000;
constexpr uint32_t MOST_STEPS_PER_FRAME = 256;

Rgba palette(bool colorblind, int32_t faction) {
    if (colorblind) return faction == 1 ? BLUE : ORANGE;
    return faction == 1 ? AMBER : GREEN;
}

bool piece_covers(const GameState& g, int32_t row, int32_t col) {
    if (g.phase != PHASE_ACTIVE) return false;
    for (int32_t k = 0; k < 4; ++k) {
        int32_t r = 0;
        int32_t c = 0;
        if (piece_cell(g, k, r, c) && r == row && c == col) return true;
    }
    return false;
}

Rgba cell_seen(const GameState& g, int32_t row, int32_t col) {
    if (piece_covers(g, row, col)) return palette(g.colorblind, g.piece_faction);
    const uint8_t c = g.cells[row * g.size + col];
    if ((c & CELL_FACTION_MASK) == 0) return BOARD;
    if (c & CELL_MARK) return FLASH;
    return palette(g.colorblind, c & CELL_FACTION_MASK);
}

// Reports the first cell whose centre is not what the model holds; the centre lies clear
// of the grid lines and of the colour-blind dot.
void expect_board_matches(const Canvas& canvas, int frame) {
    const GameState& g = canvas.app.game;
    const int32_t half = canvas.app.cell_px / 2;
    for (int32_t row = 0; row < g.size; ++row) {
        for (int32_t col = 0; col < g.size; ++col) {
            const int32_t x = canvas.cell_x(col) + half;
            const int32_t y = canvas.cell_y(row) + half;
            const Rgba want = canvas.seen(cell_seen(g, row, col), y);
            const Rgba found = canvas.at(x, y);
            if (found == want) continue;
            ADD_FAILURE() << "frame " << frame << ", phase " << g.phase << ", cell (" << row << ", " << col << ") at ("
                          << x << ", " << y << "): found " << found << ", wanted " << want;
            return;
        }
    }
}

class FrameSoak : public testing::TestWithParam<Layout> {};

TEST_P(FrameSoak, EveryFrameShowsTheModel) {
    Canvas canvas(GetParam());
    GameState& g = canvas.app.game;
    game_init(g, GetParam().size);
    srand(static_cast<unsigned>(GetParam().size) + 1u);
    game_init(g, GetParam().size);
    std::mt19937 rng(static_cast<uint32_t>(GetParam().size) * 31u);

    PlayTally tally{};
    InvariantReport report{};
    uint32_t phases_drawn = 0;
    for (int frame = 0; frame < FRAMES_PER_SIZE; ++frame) {
        // A falling piece is drawn now and then; every step of a flash, a cascade or a game's end is
        // drawn, and a pause or help box when it opens. The player opens one every few dozen steps:
        // drawing each frame it stays open would leave few frames for the cascades.
        const uint32_t steps = 1 + rng() % MOST_STEPS_PER_FRAME;
        for (uint32_t i = 0; i < steps; ++i) {
            const bool boxed = g.help_shown || g.phase == PHASE_HALT;
            play_random_step(g, rng, tally);
            if (g.phase == PHASE_PURGE || g.phase == PHASE_SETTLE || g.phase == PHASE_OVERFLOW) break;
            if (!boxed && (g.help_shown || g.phase == PHASE_HALT)) break;
        }
        ASSERT_TRUE(game_invariants_hold(g, report)) << "frame " << frame << ": " << report.text;
        ASSERT_EQ(g.size, GetParam().size);

        const uint32_t count = canvas.app.frame_count;
        canvas.frame();
        ASSERT_EQ(canvas.app.frame_count, count + 1);
        phases_drawn |= 1u << g.phase;
        // The boxes cover the middle of the board; the cells are checked when nothing does.
        if (g.help_shown || g.phase == PHASE_HALT || g.phase == PHASE_OVERFLOW) continue;
        expect_board_matches(canvas, frame);
        if (HasFailure()) return;
    }
    EXPECT_EQ(phases_drawn, 0b11111u) << "not every phase was drawn";
    EXPECT_GT(tally.purges, 0);
    EXPECT_GT(tally.chains, 0);
    RecordProperty("purges", static_cast<int>(tally.purges));
    RecordProperty("chains", static_cast<int>(tally.chains));
}

INSTANTIATE_TEST_SUITE_P(Boards, FrameSoak, testing::Values(LAYOUT_32, LAYOUT_48, LAYOUT_64),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
