#include "game/game.h"

// Walks one row or column; returns how many cells it marked. A run's unmarked tail
// is skipped with it and never starts a run of its own.
static int32_t mark_line(uint8_t* cells, int32_t first, int32_t stride, int32_t length) {
    int32_t marked = 0;
    int32_t j = 0;
    while (j < length) {
        const uint8_t faction = cells[first + j * stride] & CELL_FACTION_MASK;
        if (faction == 0) {
            ++j;
            continue;
        }
        if (j == length - 1) break;
        int32_t run = 1;
        while (j + run < length && (cells[first + (j + run) * stride] & CELL_FACTION_MASK) == faction) ++run;
        if (run >= PURGE_RUN) {
            const int32_t purged = run - run % PURGE_RUN;
            for (int32_t i = 0; i < purged; ++i) cells[first + (j + i) * stride] |= CELL_MARK;
            marked += purged;
        }
        j += run;
    }
    return marked;
}

static void score_groups(GameState& g, int32_t groups) {
    g.threat += THREAT_PER_GROUP * groups;
    g.purges += groups;
    if (g.fall_interval > MIN_INTERVAL && g.purges % PURGES_PER_SPEEDUP == 0) g.fall_interval -= 1;
}

// Rows first, then columns; a cell marked by its row still counts in its column's run.
int32_t mark_purges(GameState& g) {
    const int32_t n = g.size;
    int32_t marked = 0;
    for (int32_t r = 0; r < n; ++r) marked += mark_line(g.cells, r * n, 1, n);
    for (int32_t c = 0; c < n; ++c) marked += mark_line(g.cells, c, n, n);
    if (marked != 0) score_groups(g, marked / PURGE_RUN);
    return marked;
}
