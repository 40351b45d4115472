// SPDX-License-Identifier: MIT
#include "game_setup.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// Builds GameState records for tests, compares them bytewise and predicts what the game makes of
// its random draws. Zeroing the record before game_init and copying with memcpy in snapshot matter
// because same_record compares padding as well as fields. draws_after reseeds the shared rand
// generator and advances it, so a caller must call srand with the same seed again before running
// the code whose draws it wants to predict; the functions ending in _of_draw then turn those
// values into expected fields.
GameState new_game(const int32_t size, const int32_t vector) {
    GameState g;
    std::memset(&g, 0, sizeof g);
    game_init(g, size);
    g.vector = vector;
    return g;
}

void set_piece(GameState& g, const int32_t kind, const int32_t rot, const int32_t row, const int32_t col,
               const int32_t faction) {
    g.piece_kind = kind;
    g.piece_rot = rot;
    g.piece_row = row;
    g.piece_col = col;
    g.piece_faction = faction;
}

// The division rounds down, so sizes 32 and 33 both give 14.
int32_t spawn_pivot(const int32_t size) { return size / 2 - 2; }

GameState snapshot(const GameState& g) {
    GameState copy;
    std::memcpy(&copy, &g, sizeof g);
    return copy;
}

struct Field {
    const char* name;
    size_t offset;
    size_t bytes;
};

// Takes name, offset and size from one member, so the three can't disagree.
#define FIELD(f) \
    Field { #f, offsetof(GameState, f), sizeof(GameState::f) }

// Differences are reported in this order. A field left out of the table still makes same_record
// fail, but the message doesn't name it.
static constexpr Field FIELDS[] = {
    FIELD(size),
    FIELD(cells),
    FIELD(threat),
    FIELD(purges),
    FIELD(fall_interval),
    FIELD(fall_countdown),
    FIELD(flash_ticks),
    FIELD(piece_row),
    FIELD(piece_col),
    FIELD(piece_kind),
    FIELD(piece_rot),
    FIELD(piece_faction),
    FIELD(phase),
    FIELD(phase_before_halt),
    FIELD(vector),
    FIELD(vector_locked),
    FIELD(colorblind),
    FIELD(help_shown),
};

#undef FIELD

// Any width other than 1 is read as four bytes, so a field of another size needs its own case
// here. memcpy avoids reading an int32_t through a byte pointer.
static int64_t value_at(const unsigned char* p, const size_t bytes) {
    if (bytes == 1) return *p;
    int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

testing::AssertionResult same_record(const GameState& want, const GameState& got) {
    const auto* a = reinterpret_cast<const unsigned char*>(&want);
    const auto* b = reinterpret_cast<const unsigned char*>(&got);
    // If only padding differs, the loop below finds nothing and the message is just "the record
    // changed".
    if (std::memcmp(a, b, sizeof(GameState)) == 0) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure();
    for (const Field& f : FIELDS) {
        if (std::memcmp(a + f.offset, b + f.offset, f.bytes) == 0) continue;
        // cells is an array that value_at can't print, so its first differing index is reported
        // instead.
        if (f.offset == offsetof(GameState, cells)) {
            for (size_t i = 0; i < f.bytes; ++i) {
                if (want.cells[i] == got.cells[i]) continue;
                failure << "cells[" << i << "] is " << int{got.cells[i]} << ", was " << int{want.cells[i]} << "; ";
                break;
            }
            continue;
        }
        failure << f.name << " is " << value_at(b + f.offset, f.bytes) << ", was " << value_at(a + f.offset, f.bytes)
                << "; ";
    }
    return failure << "the record changed";
}

std::vector<int> draws_after(const unsigned seed, const int n) {
    std::srand(seed);
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(std::rand());
    return d;
}

// The low three bits give 0..7, and 7 is folded into 6: a draw of 13 gives kind 5, while 14 and 15
// both give 6.
int32_t kind_of_draw(const int draw) { return (draw & 7) == 7 ? 6 : draw & 7; }
int32_t faction_of_draw(const int draw) { return (draw & 1) + 1; }
int32_t vector_of_draw(const int draw) { return draw & 3; }
