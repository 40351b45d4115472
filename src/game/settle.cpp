// SPDX-License-Identifier: MIT
#include <bit>
#include <cstdint>
#include <cstring>

#include "game/cell_words.h"
#include "game/game.h"

// A source moves when it holds a faction and its neighbour toward the vector holds none;
// it arrives with bit 7 clear.

// Vertical vectors: the lines are columns, so a whole row of sources moves into the row
// beside it, eight columns per step. Rows are taken away from the vector-side edge, so
// every column still meets its sources in its own order.
static bool settle_row_into(uint8_t* destination, uint8_t* source, int32_t n) {
    uint64_t moves_seen = 0;
    for (int32_t k = 0; k < words_for(n); ++k) {
        const int32_t count = cells_in_word(n, k);
        const uint64_t from = load_cells(source + WORD_CELLS * k, count);
        const uint64_t to = load_cells(destination + WORD_CELLS * k, count);
        const uint64_t moves = occupied_bytes(from) & zero_bytes(to & WORD_LOW_BITS);
        if (moves == 0) continue;
        const uint64_t moving = widen(moves);
        store_cells(destination + WORD_CELLS * k, count, (to & ~moving) | (from & WORD_LOW_BITS & moving));
        store_cells(source + WORD_CELLS * k, count, from & ~moving);
        moves_seen |= moves;
    }
    return moves_seen != 0;
}

static uint64_t row_occupancy(const uint8_t* row, int32_t n) {
    uint64_t bits = 0;
    for (int32_t k = 0; k < words_for(n); ++k) {
        bits |= gather(occupied_bytes(load_cells(row + WORD_CELLS * k, cells_in_word(n, k)))) << (WORD_CELLS * k);
    }
    return bits;
}

// The cells that move keep only their faction.
static void slide(uint8_t* to, const uint8_t* from, int32_t count) {
    memmove(to, from, static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) to[i] &= CELL_FACTION_MASK;
}

// Horizontal vectors: a row is one line, walked from the edge, so each cell that moves
// empties the cell its follower moves into. Whatever lies beyond the block resting
// against the edge therefore slides one cell as a whole, and the block stays.
static bool settle_row_west(uint8_t* row, int32_t n) {
    const uint64_t occupied = row_occupancy(row, n);
    const int32_t block = std::countr_one(occupied);
    if (block >= n || (occupied >> block) == 0) return false;
    slide(row + block, row + block + 1, n - 1 - block);
    row[n - 1] = 0;
    return true;
}

static bool settle_row_east(uint8_t* row, int32_t n) {
    const uint64_t occupied = row_occupancy(row, n);
    const int32_t block = std::countl_one(occupied << (64 - n));
    if (block >= n) return false;
    const uint64_t loose = occupied & (~uint64_t{0} >> (64 - (n - block)));
    if (loose == 0) return false;
    slide(row + 1, row, n - 1 - block);
    row[0] = 0;
    return true;
}

bool settle_pass(GameState& g) {
    const int32_t n = g.size;
    uint8_t* const cells = g.cells;
    bool moved = false;
    switch (g.vector) {
    case VECTOR_NORTH:
        for (int32_t r = 1; r < n; ++r) moved |= settle_row_into(cells + (r - 1) * n, cells + r * n, n);
        return moved;
    case VECTOR_SOUTH:
        for (int32_t r = n - 2; r >= 0; --r) moved |= settle_row_into(cells + (r + 1) * n, cells + r * n, n);
        return moved;
    case VECTOR_EAST:
        for (int32_t r = 0; r < n; ++r) moved |= settle_row_east(cells + r * n, n);
        return moved;
    default:  // VECTOR_WEST
        for (int32_t r = 0; r < n; ++r) moved |= settle_row_west(cells + r * n, n);
        return moved;
    }
}
