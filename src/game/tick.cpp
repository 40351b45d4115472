// SPDX-License-Identifier: MIT
#include <cstdint>

#include "game/game.h"

// Advances the game by one tick, with the phase choosing the step. Marked cells flash, are erased,
// then the rest settle by one pass per tick until nothing moves. New marks then start another
// purge; otherwise a piece spawns.
static void erase_marked(GameState& g) {
    for (int32_t i = 0; i < g.size * g.size; ++i) {
        if (g.cells[i] & CELL_MARK) g.cells[i] = 0;
    }
}

static void tick_purge(GameState& g) {
    g.flash_ticks -= 1;
    if (g.flash_ticks > 0) return;
    erase_marked(g);
    g.phase = PHASE_SETTLE;
}

// The pass that moves nothing ends the cascade: look for a chain, else bring the next piece.
static void tick_settle(GameState& g) {
    if (settle_pass(g)) return;
    if (mark_purges(g) != 0) {
        g.phase = PHASE_PURGE;
        g.flash_ticks = FLASH_TICKS;
        return;
    }
    g.phase = PHASE_ACTIVE;
    // The phase is already active here, so a failed spawn has to replace it.
    if (!spawn_piece(g)) g.phase = PHASE_OVERFLOW;
}

static void tick_active(GameState& g) {
    g.fall_countdown -= 1;
    if (g.fall_countdown > 0) return;
    g.fall_countdown = g.fall_interval;
    step_piece(g);
}

void game_tick(GameState& g) {
    // The help page freezes the flash and fall countdowns too.
    if (g.help_shown) return;
    switch (g.phase) {
    case PHASE_PURGE: tick_purge(g); return;
    case PHASE_SETTLE: tick_settle(g); return;
    case PHASE_ACTIVE: tick_active(g); return;
    default: return;
    }
}
