// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>

#include "game/game.h"

constexpr int32_t KIND_DRAW_MASK = 7;  // eight outcomes for seven kinds
constexpr int32_t KIND_L = 6;

// Draw order is fixed: kind, faction, then the vector only while it is not locked.
bool spawn_piece(GameState& g) {
    const int32_t kind = rand() & KIND_DRAW_MASK;
    g.piece_kind = kind == KIND_DRAW_MASK ? KIND_L : kind;  // the spare outcome makes the L twice as common
    g.piece_rot = 0;
    g.piece_faction = (rand() & 1) + 1;
    if (!g.vector_locked) g.vector = rand() & 3;

    const int32_t pivot = g.size / 2 - 2;
    g.piece_row = pivot;
    g.piece_col = pivot;
    if (!piece_fits(g, pivot, pivot)) return false;
    g.fall_countdown = g.fall_interval;
    return true;
}
