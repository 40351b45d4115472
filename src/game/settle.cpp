#include "game/game.h"

// Where line k's vector-side edge cell is, the step from one line's edge to the next,
// and the step along a line away from that edge.
struct SettleWalk {
    int32_t first_edge;
    int32_t line_stride;
    int32_t away;
};

static SettleWalk settle_walk(int32_t vector, int32_t n) {
    switch (vector) {
    case VECTOR_NORTH: return {0, 1, n};
    case VECTOR_EAST: return {n - 1, n, -1};
    case VECTOR_SOUTH: return {(n - 1) * n, 1, -n};
    default: return {0, n, 1};
    }
}

// Walk each line away from the vector-side edge: a cell that moves lands behind the
// cursor, so no cell moves twice in one pass and a stack slides as a whole.
bool settle_pass(GameState& g) {
    const int32_t n = g.size;
    const SettleWalk walk = settle_walk(g.vector, n);
    bool moved = false;
    for (int32_t line = 0; line < n; ++line) {
        const int32_t edge = walk.first_edge + line * walk.line_stride;
        for (int32_t i = 1; i < n; ++i) {
            const int32_t source = edge + i * walk.away;
            const int32_t destination = source - walk.away;
            const uint8_t faction = g.cells[source] & CELL_FACTION_MASK;
            if (faction == 0 || (g.cells[destination] & CELL_FACTION_MASK) != 0) continue;
            g.cells[destination] = faction;
            g.cells[source] = 0;
            moved = true;
        }
    }
    return moved;
}
