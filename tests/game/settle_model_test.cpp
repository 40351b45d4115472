// SPDX-License-Identifier: MIT
// settle_pass against a plain model of one pass: every source visited in the order of
// its line, away from the vector-side edge, on boards of every size and density, each
// pass of a whole cascade compared.
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "game/game.h"

namespace {

// One vector's pass written as (row, column) offsets, so that the model needs a single loop for
// all four directions.
struct Walk {
    int32_t first_source_row, first_source_col;
    int32_t along_row, along_col;  // from one source to the next within a line
    int32_t next_line_row, next_line_col;
    int32_t to_destination_row, to_destination_col;
};

// The first source lies one cell in from the vector-side edge, because a cell on the edge has
// nowhere to go. South with n = 32 starts at (30, 0) with destination (31, 0), goes on to (29, 0),
// and takes column 1 as its next line. The default branch is west.
Walk walk_for(int32_t vector, int32_t n) {
    switch (vector) {
    case VECTOR_NORTH: return {1, 0, 1, 0, 0, 1, -1, 0};
    case VECTOR_EAST: return {0, n - 2, 0, -1, 1, 0, 0, 1};
    case VECTOR_SOUTH: return {n - 2, 0, -1, 0, 0, 1, 1, 0};
    default: return {0, 1, 0, 1, 1, 0, 0, -1};
    }
}

// The order within a line matters. With cells in rows 29 and 30 and row 31 empty under a south
// vector, row 30 moves first and row 29 then enters the cell it left, so a stack slides as a
// whole. The opposite order would hold row 29 back for a pass.
bool model_settle_pass(GameState& g) {
    const int32_t n = g.size;
    const Walk w = walk_for(g.vector, n);
    bool moved = false;
    for (int32_t line = 0; line < n; ++line) {
        // A line has n - 1 sources, which keeps the destination on the board for the last of them
        // too.
        for (int32_t i = 0; i < n - 1; ++i) {
            const int32_t r = w.first_source_row + line * w.next_line_row + i * w.along_row;
            const int32_t c = w.first_source_col + line * w.next_line_col + i * w.along_col;
            uint8_t& source = g.cells[r * n + c];
            uint8_t& destination = g.cells[(r + w.to_destination_row) * n + c + w.to_destination_col];
            if ((source & CELL_FACTION_MASK) == 0 || (destination & CELL_FACTION_MASK) != 0) continue;
            // Only the faction is carried over, so a cell loses its mark by moving, while one that
            // stays put keeps it. The half_with_marks boards exercise this.
            destination = source & CELL_FACTION_MASK;
            source = 0;
            moved = true;
        }
    }
    return moved;
}

struct Density {
    const char* name;
    uint32_t occupied_percent;
    uint32_t marked_percent;  // of the occupied cells
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// struct's raw bytes.
void PrintTo(const Density& d, std::ostream* os) { *os << d.name; }

constexpr Density DENSITIES[] = {
    {"sparse", 10, 0},
    {"half", 50, 0},
    {"dense", 90, 0},
    {"full", 100, 0},
    {"half_with_marks", 50, 20},
};

// Compares the cells only, but all MAX_CELLS of them. A difference past the board shows as a row
// of `size` or more: index 103 on a board of size 10 reads (10, 3).
std::string first_difference(const GameState& got, const GameState& want) {
    for (int32_t i = 0; i < MAX_CELLS; ++i) {
        if (got.cells[i] == want.cells[i]) continue;
        return "cell (" + std::to_string(i / got.size) + ", " + std::to_string(i % got.size) + ") is " +
               std::to_string(got.cells[i]) + ", model " + std::to_string(want.cells[i]);
    }
    return "";
}

class SettleModel : public testing::TestWithParam<Density> {};

TEST_P(SettleModel, AgreesPassByPassOnEverySizeAndVector) {
    const Density& d = GetParam();
    std::mt19937 rng(77);
    static GameState got;
    static GameState want;
    for (int32_t size = MIN_SIZE; size <= MAX_SIZE; ++size) {
        for (int32_t vector = VECTOR_NORTH; vector <= VECTOR_WEST; ++vector) {
            // Sets up the board afresh for each size and vector, while `rng` runs on, so the
            // boards differ from one round to the next. The vector is set afterwards to override
            // the one the new game has.
            game_init(got, size);
            got.vector = vector;
            for (int32_t i = 0; i < size * size; ++i) {
                if (rng() % 100 >= d.occupied_percent) continue;
                const uint8_t faction = static_cast<uint8_t>(rng() % 2 + 1);
                got.cells[i] = rng() % 100 < d.marked_percent ? (faction | CELL_MARK) : faction;
            }
            // Both sides start from the same full record; from here each is changed only by its
            // own pass function.
            want = got;
            for (int pass = 0;; ++pass) {
                const bool moved = settle_pass(got);
                const bool model_moved = model_settle_pass(want);
                const std::string where = std::string(d.name) + " " + std::to_string(size) + "x" +
                                          std::to_string(size) + " " + vector_name(vector) + " pass " +
                                          std::to_string(pass);
                ASSERT_EQ(moved, model_moved) << where;
                ASSERT_EQ(first_difference(got, want), "") << where;
                // The pass that moves nothing is compared as well before the loop ends.
                if (!moved) break;
                // A cell has at most size - 1 steps to go, so this bound also ends the loop if
                // both sides kept reporting movement.
                ASSERT_LT(pass, size) << where << ": a cascade lasts at most one pass per cell of a line";
            }
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so a new density has to
// be named accordingly.
INSTANTIATE_TEST_SUITE_P(Boards, SettleModel, testing::ValuesIn(DENSITIES),
                         [](const testing::TestParamInfo<Density>& info) { return std::string(info.param.name); });

}  // namespace
