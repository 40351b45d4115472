// SPDX-License-Identifier: MIT
// Boards the benchmarks start from; every one is built the same way on every run.
#pragma once

#include <cstdint>
#include <random>

#include <cstdlib>

#include "game/game.h"

enum BoardFill : int64_t {
    FILL_EMPTY,
    FILL_RANDOM,  // each cell empty, faction 1 or faction 2 alike: short runs only
    FILL_FULL,    // one faction everywhere: every row and column is one run
    FILL_HALF,    // half the cells, either faction: a settle pass has much to move
};

inline const char* fill_name(int64_t fill) {
    switch (fill) {
    case FILL_EMPTY: return "empty";
    case FILL_RANDOM: return "random";
    case FILL_FULL: return "full";
    default: return "half";
    }
}

inline void fill_board(GameState& g, int64_t fill, uint8_t full_faction = 1) {
    std::mt19937 rng(12345);
    for (int32_t i = 0; i < g.size * g.size; ++i) {
        switch (fill) {
        case FILL_EMPTY: g.cells[i] = 0; break;
        case FILL_RANDOM: g.cells[i] = static_cast<uint8_t>(rng() % 3); break;
        case FILL_FULL: g.cells[i] = full_faction; break;
        default: g.cells[i] = rng() % 2 ? static_cast<uint8_t>(rng() % 2 + 1) : 0; break;
        }
    }
}

// A game on a board of the given size with its first piece, built without the clock's seed.
inline void bench_game(GameState& g, int32_t size) {
    game_init(g, size);
    srand(1);
    game_init(g, size);
}
