// SPDX-License-Identifier: MIT
#include <cstdint>

#include "game/game.h"

// Turns the four cell offsets of the current piece by quarter turns and places them on the board.
// Both piece_fits and piece_cell go through turned_cell, which reads kind and rotation from the
// state. piece_fits takes its position from the caller, so a place can be tried before it is
// stored, while piece_cell uses the stored one.
CellOffset rotate_offset(int32_t drow, int32_t dcol, int32_t rot) {
    switch (rot & 3) {
    // Clockwise with rows growing downward: {0, 1} becomes {1, 0}.
    case 1: return {dcol, -drow};
    case 2: return {-drow, -dcol};
    case 3: return {-dcol, drow};
    default: return {drow, dcol};
    }
}

CellOffset vector_step(int32_t vector) {
    switch (vector) {
    case VECTOR_NORTH: return {-1, 0};
    case VECTOR_EAST: return {0, 1};
    case VECTOR_SOUTH: return {1, 0};
    case VECTOR_WEST: return {0, -1};
    default: return {0, 0};
    }
}

static CellOffset turned_cell(const GameState& g, int32_t k) {
    const int8_t* const offset = PieceShapes[g.piece_kind][k];
    return rotate_offset(offset[0], offset[1], g.piece_rot);
}

bool piece_fits(const GameState& g, int32_t row, int32_t col) {
    for (int32_t k = 0; k < 4; ++k) {
        const CellOffset o = turned_cell(g, k);
        const int32_t r = row + o.drow;
        const int32_t c = col + o.dcol;
        if (r < 0 || c < 0 || r >= g.size || c >= g.size) return false;
        // The bounds test must come first, as it keeps this index inside the board.
        if (g.cells[r * g.size + c] & CELL_FACTION_MASK) return false;
    }
    return true;
}

bool piece_cell(const GameState& g, int32_t k, int32_t& row, int32_t& col) {
    if (k < 0 || k > 3) return false;
    const CellOffset o = turned_cell(g, k);
    row = g.piece_row + o.drow;
    col = g.piece_col + o.dcol;
    return true;
}
