#include <cstdlib>

#include "game/game.h"

// Draw order is fixed: kind, faction, then the vector only while it is not locked.
bool spawn_piece(GameState& g) {
    const int32_t kind = rand() & 7;
    g.piece_kind = kind == 7 ? 6 : kind;  // the L comes twice as often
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
