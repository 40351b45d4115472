// SPDX-License-Identifier: MIT
// mark_purges against a plain model of the rule, one cursor per line, on boards of every
// size the game accepts, from scattered cells to boards made of long runs.
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "game/game.h"

namespace {

// The rule as a person would walk it: each line from its first cell, a run measured to
// its end, its first L - L mod 8 cells marked, the cursor set past the whole run.
int32_t model_mark_line(GameState& g, int32_t first, int32_t stride) {
    int32_t marked = 0;
    int32_t j = 0;
    while (j < g.size) {
        // The mask drops the mark, so a cell marked by the row pass still belongs to its run when
        // the columns are walked.
        const int32_t faction = g.cells[first + j * stride] & CELL_FACTION_MASK;
        if (faction == 0) {
            ++j;
            continue;
        }
        int32_t length = 1;
        while (j + length < g.size && (g.cells[first + (j + length) * stride] & CELL_FACTION_MASK) == faction) ++length;
        if (length >= PURGE_RUN) {
            // Only whole groups count: a run of 13 gives 13 - 5 = 8, and the last five cells stay
            // unmarked.
            const int32_t purged = length - length % PURGE_RUN;
            for (int32_t i = 0; i < purged; ++i) g.cells[first + (j + i) * stride] |= CELL_MARK;
            // Counts cells that already had the mark too, so a cell where a row run and a column
            // run cross is counted twice.
            marked += purged;
        }
        // Skips the unmarked tail as well. Moving on by one cell would measure a run of 9 again as
        // a run of 8 from its second cell.
        j += length;
    }
    return marked;
}

int32_t model_mark_purges(GameState& g) {
    int32_t marked = 0;
    // Neighbours in a row are one index apart and neighbours in a column are size apart, so one
    // walker serves both directions.
    for (int32_t r = 0; r < g.size; ++r) marked += model_mark_line(g, r * g.size, 1);
    for (int32_t c = 0; c < g.size; ++c) marked += model_mark_line(g, c, g.size);
    // Without this return, a board with no run would still lower the interval whenever purges
    // already stood at a multiple of PURGES_PER_SPEEDUP.
    if (marked == 0) return 0;
    // Exact, since each run adds a multiple of PURGE_RUN to marked.
    const int32_t groups = marked / PURGE_RUN;
    g.threat += THREAT_PER_GROUP * groups;
    g.purges += groups;
    // Tests the new total once per call. A total that jumps over a multiple lowers nothing, and
    // one that spans several multiples lowers the interval by at most 1.
    if (g.fall_interval > MIN_INTERVAL && g.purges % PURGES_PER_SPEEDUP == 0) g.fall_interval -= 1;
    return marked;
}

struct BoardKind {
    const char* name;
    uint32_t empty_percent;  // chance that a fresh cell is empty
    uint32_t copy_percent;   // chance that a cell repeats its left or upper neighbour
};

// A higher copy chance makes longer runs. At 100 every cell repeats the first one, so the board
// has a single faction.
constexpr BoardKind BOARD_KINDS[] = {
    {"scattered", 50, 0},
    {"dense", 5, 30},
    {"long_row_and_column_runs", 10, 85},
    {"nearly_one_faction", 1, 97},
    {"full_single_faction", 0, 100},
};

// GoogleTest finds this by argument lookup and prints the name of the kind instead of its raw
// bytes.
void PrintTo(const BoardKind& kind, std::ostream* os) { *os << kind.name; }

// Goes row by row, so the left and upper neighbours are already set when a cell copies one of
// them.
void fill(GameState& g, const BoardKind& kind, std::mt19937& rng) {
    const int32_t n = g.size;
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) {
            uint8_t& cell = g.cells[r * n + c];
            const bool has_neighbour = r > 0 || c > 0;
            if (has_neighbour && rng() % 100 < kind.copy_percent) {
                // The first row can copy only from the left and the first column only from above,
                // which keeps both indexes on the board.
                const bool from_left = c > 0 && (r == 0 || rng() % 2);
                cell = from_left ? g.cells[r * n + c - 1] : g.cells[(r - 1) * n + c];
                continue;
            }
            // Reached only by the cell at (0, 0), since all the others copy.
            if (kind.copy_percent == 100) {
                cell = 1;
            } else {
                cell = rng() % 100 < kind.empty_percent ? 0 : static_cast<uint8_t>(rng() % 2 + 1);
            }
        }
    }
}

std::string diff_cells(const GameState& got, const GameState& want) {
    // Covers the whole array, so a write beyond the board is reported too, with a row number of at
    // least size.
    for (int32_t i = 0; i < MAX_CELLS; ++i) {
        if (got.cells[i] != want.cells[i]) {
            return "first difference at (" + std::to_string(i / got.size) + ", " + std::to_string(i % got.size) +
                   "): " + std::to_string(got.cells[i]) + ", model " + std::to_string(want.cells[i]);
        }
    }
    return "";
}

class PurgeModel : public testing::TestWithParam<BoardKind> {};

TEST_P(PurgeModel, AgreesOnEverySize) {
    const BoardKind& kind = GetParam();
    // The seed is fixed and the standard defines the output of mt19937, so a failing round can be
    // repeated from its printed name.
    std::mt19937 rng(2024);
    static GameState got;
    static GameState want;
    for (int32_t size = MIN_SIZE; size <= MAX_SIZE; ++size) {
        for (int round = 0; round < 20; ++round) {
            game_init(got, size);
            fill(got, kind, rng);
            // Starts from 0 to 7 purges and from intervals at or just above the floor, so rounds
            // differ in whether the speed-up applies.
            got.purges = static_cast<int32_t>(rng() % 8);
            got.threat = got.purges * THREAT_PER_GROUP;
            got.fall_interval = static_cast<int32_t>(MIN_INTERVAL + rng() % 10);
            // Copied before mark_purges runs, so both sides start from the same board and scores.
            want = got;

            const int32_t result = mark_purges(got);
            const int32_t expected = model_mark_purges(want);
            const std::string where = std::string(kind.name) + " " + std::to_string(size) + "x" + std::to_string(size) +
                                      " round " + std::to_string(round);
            ASSERT_EQ(result, expected) << where;
            ASSERT_EQ(diff_cells(got, want), "") << where;
            ASSERT_EQ(got.threat, want.threat) << where;
            ASSERT_EQ(got.purges, want.purges) << where;
            ASSERT_EQ(got.fall_interval, want.fall_interval) << where;
        }
    }
}

// GoogleTest allows only letters, digits and underscores in these names, which is why the kinds
// are spelled with underscores.
INSTANTIATE_TEST_SUITE_P(Boards, PurgeModel, testing::ValuesIn(BOARD_KINDS),
                         [](const testing::TestParamInfo<BoardKind>& info) { return std::string(info.param.name); });

}  // namespace
