// SPDX-License-Identifier: MIT
// Board cells eight at a time: one byte per cell in a 64-bit word, the first cell in
// the low byte on every machine. For the board passes that must stay within a few microseconds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "game/game.h"

inline constexpr int32_t WORD_CELLS = 8;
inline constexpr int32_t CELL_BITS = 8;
inline constexpr int32_t MARK_BIT = 7;  // where CELL_MARK sits in its byte
inline constexpr int32_t LAST_CELL_SHIFT = (WORD_CELLS - 1) * CELL_BITS;
inline constexpr uint64_t FULL_CELL = 0xFF;
inline constexpr uint64_t WORD_LOW_BITS = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr uint64_t WORD_HIGH_BITS = 0x8080808080808080ULL;
// Times a word of 0 and 1 bytes, adds byte i's bit into bit LAST_CELL_SHIFT + i with no carry.
inline constexpr uint64_t GATHER_MULTIPLIER = 0x0102040810204080ULL;

// Between memory's order and the word's, both ways: the first byte in memory is the low byte of
// the word. Nothing to do on a little-endian machine.
inline uint64_t first_cell_low(uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(w);
    return w;
}

// Up to eight cells as they are; cells past count read as 0.
inline uint64_t load_cells(const uint8_t* p, int32_t count) {
    uint64_t w = 0;
    if (count == WORD_CELLS) {
        memcpy(&w, p, sizeof w);
    } else {
        memcpy(&w, p, static_cast<size_t>(count));
    }
    return first_cell_low(w);
}

inline void store_cells(uint8_t* p, int32_t count, uint64_t w) {
    w = first_cell_low(w);
    if (count == WORD_CELLS) {
        memcpy(p, &w, sizeof w);
    } else {
        memcpy(p, &w, static_cast<size_t>(count));
    }
}

// 0x80 in every byte of x that is 0, 0 in every other byte, with no carry between bytes.
inline uint64_t zero_bytes(uint64_t x) { return ~(((x & WORD_LOW_BITS) + WORD_LOW_BITS) | x | WORD_LOW_BITS); }

// 0x80 in every byte whose faction is not 0.
inline uint64_t occupied_bytes(uint64_t cells) { return ~zero_bytes(cells & WORD_LOW_BITS) & WORD_HIGH_BITS; }

// 0xFF in every byte flagged 0x80.
inline uint64_t widen(uint64_t flags) { return (flags >> MARK_BIT) * FULL_CELL; }

// One bit per byte of a word of 0x80 and 0 bytes, byte i to bit i.
inline uint64_t gather(uint64_t flags) { return ((flags >> MARK_BIT) * GATHER_MULTIPLIER) >> LAST_CELL_SHIFT; }

// The cells words of a line of n cells cover, and how many cells word k holds.
inline int32_t words_for(int32_t n) { return (n + WORD_CELLS - 1) / WORD_CELLS; }

inline int32_t cells_in_word(int32_t n, int32_t k) {
    return n - WORD_CELLS * k < WORD_CELLS ? n - WORD_CELLS * k : WORD_CELLS;
}
