// SPDX-License-Identifier: MIT
#include <bit>
#include <cstdint>

#include "game/cell_words.h"
#include "game/game.h"

// A run is a maximal stretch of one faction, so its cells can be found in any order: a
// single sweep down the rows, eight cells at a time, finds the row runs and the column
// runs together, and only the marks are written.

constexpr uint64_t RUN_OF_EIGHT = 0x7878787878787878ULL;  // + a count below 0x88 sets bit 7 from 8 up

static int32_t purged_part(int32_t run) { return run - run % PURGE_RUN; }

static void mark_column_run(uint8_t* cells, int32_t n, int32_t col, int32_t first_row, int32_t count) {
    for (int32_t r = first_row; r < first_row + count; ++r) cells[r * n + col] |= CELL_MARK;
}

// Bit i of continues is set when cell i of the row has the faction of cell i - 1. A run
// of eight or more cells starting at s sets at least the seven bits s + 1 to s + 7.
static int32_t mark_row_runs(uint8_t* row, uint64_t continues) {
    uint64_t long_runs = continues;
    for (int32_t k = 1; k < PURGE_RUN - 1; ++k) long_runs &= continues >> k;
    int32_t marked = 0;
    while (long_runs != 0) {
        const int32_t first = std::countr_zero(long_runs);
        const int32_t tail = std::countr_one(continues >> first);
        const int32_t purged = purged_part(tail + 1);
        for (int32_t i = first - 1; i < first - 1 + purged; ++i) row[i] |= CELL_MARK;
        marked += purged;
        long_runs &= ~(((uint64_t{1} << tail) - 1) << first);
    }
    return marked;
}

// Column runs ending in row `end` (exclusive) of the columns flagged in `ending`, whose
// lengths are the bytes of `lengths`.
static int32_t mark_ended_columns(uint8_t* cells, int32_t n, int32_t first_col, uint64_t ending, uint64_t lengths,
                                  int32_t end) {
    int32_t marked = 0;
    while (ending != 0) {
        const int32_t byte = std::countr_zero(ending) / CELL_BITS;
        const int32_t run = static_cast<int32_t>(lengths >> (CELL_BITS * byte) & FULL_CELL);
        const int32_t purged = purged_part(run);
        mark_column_run(cells, n, first_col + byte, end - run, purged);
        marked += purged;
        ending &= ending - 1;
    }
    return marked;
}

// Rows and columns in one sweep; a cell marked by its row still counts in its column's
// run, since only the low seven bits are compared.
int32_t mark_purges(GameState& g) {
    const int32_t n = g.size;
    const int32_t words = words_for(n);
    // The length of the run that each column has reached so far, one byte per column.
    uint64_t column_runs[MAX_SIZE / WORD_CELLS] = {};
    int32_t marked = 0;
    for (int32_t r = 0; r < n; ++r) {
        uint8_t* const row = g.cells + r * n;
        uint64_t row_continues = 0;
        uint64_t left_byte = 0;
        for (int32_t k = 0; k < words; ++k) {
            const int32_t count = cells_in_word(n, k);
            const uint64_t here = load_cells(row + WORD_CELLS * k, count) & WORD_LOW_BITS;
            const uint64_t above = r > 0 ? load_cells(row - n + WORD_CELLS * k, count) & WORD_LOW_BITS : 0;
            const uint64_t occupied = occupied_bytes(here);
            const uint64_t left = here << CELL_BITS | left_byte;
            left_byte = here >> LAST_CELL_SHIFT;

            row_continues |= gather(zero_bytes(here ^ left) & occupied) << (WORD_CELLS * k);

            const uint64_t column_continues = zero_bytes(here ^ above) & occupied;
            const uint64_t runs = column_runs[k];
            const uint64_t ending = (runs + RUN_OF_EIGHT) & WORD_HIGH_BITS & ~column_continues;
            if (ending != 0) marked += mark_ended_columns(g.cells, n, WORD_CELLS * k, ending, runs, r);
            column_runs[k] = (runs & widen(column_continues)) + (occupied >> MARK_BIT);
        }
        marked += mark_row_runs(row, row_continues);
    }
    for (int32_t k = 0; k < words; ++k) {
        const uint64_t ending = (column_runs[k] + RUN_OF_EIGHT) & WORD_HIGH_BITS;
        marked += mark_ended_columns(g.cells, n, WORD_CELLS * k, ending, column_runs[k], n);
    }

    if (marked != 0) {
        const int32_t groups = marked / PURGE_RUN;
        g.threat += THREAT_PER_GROUP * groups;
        g.purges += groups;
        if (g.fall_interval > MIN_INTERVAL && g.purges % PURGES_PER_SPEEDUP == 0) g.fall_interval -= 1;
    }
    return marked;
}
