// SPDX-License-Identifier: MIT
#include <cstdint>

#include "game/game.h"

// Trusts that the piece fits where it stands: its cells are on the board and empty.
void lock_piece(GameState& g) {
    for (int32_t k = 0; k < 4; ++k) {
        int32_t row = 0;
        int32_t col = 0;
        piece_cell(g, k, row, col);
        g.cells[row * g.size + col] = static_cast<uint8_t>(g.piece_faction);
    }
}

bool step_piece(GameState& g) {
    const CellOffset step = vector_step(g.vector);
    const int32_t row = g.piece_row + step.drow;
    const int32_t col = g.piece_col + step.dcol;
    if (piece_fits(g, row, col)) {
        g.piece_row = row;
        g.piece_col = col;
        return false;
    }

    lock_piece(g);
    g.threat += 1;  // before detection, so the purge score lands on top
    if (mark_purges(g) != 0) {
        g.phase = PHASE_PURGE;
        g.flash_ticks = FLASH_TICKS;
        return true;
    }
    if (!spawn_piece(g)) g.phase = PHASE_OVERFLOW;
    return true;
}
