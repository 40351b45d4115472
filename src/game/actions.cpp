// SPDX-License-Identifier: MIT
#include <cstdint>

#include "game/game.h"

static bool piece_actions_allowed(const GameState& g) { return g.phase == PHASE_ACTIVE && !g.help_shown; }

static bool vector_is_vertical(const GameState& g) { return g.vector == VECTOR_NORTH || g.vector == VECTOR_SOUTH; }

static void try_move_pivot(GameState& g, int32_t drow, int32_t dcol) {
    const int32_t row = g.piece_row + drow;
    const int32_t col = g.piece_col + dcol;
    if (!piece_fits(g, row, col)) return;
    g.piece_row = row;
    g.piece_col = col;
}

// Strafes run across the vector; which way is "left" depends only on the axis.
void strafe_left(GameState& g) {
    if (!piece_actions_allowed(g)) return;
    const bool vertical = vector_is_vertical(g);
    try_move_pivot(g, vertical ? 0 : -1, vertical ? -1 : 0);
}

void strafe_right(GameState& g) {
    if (!piece_actions_allowed(g)) return;
    const bool vertical = vector_is_vertical(g);
    try_move_pivot(g, vertical ? 0 : 1, vertical ? 1 : 0);
}

// A direction with both components set is never a soft drop: only its component
// across the vector counts.
void move_screen(GameState& g, int32_t drow, int32_t dcol) {
    if (!piece_actions_allowed(g)) return;
    const CellOffset fall = vector_step(g.vector);
    if (drow == fall.drow && dcol == fall.dcol) {
        step_piece(g);
        if (g.phase == PHASE_ACTIVE) g.fall_countdown = g.fall_interval;
        return;
    }
    if (drow + fall.drow == 0 && dcol + fall.dcol == 0) return;
    if (vector_is_vertical(g)) {
        if (dcol != 0) try_move_pivot(g, 0, dcol);
    } else {
        if (drow != 0) try_move_pivot(g, drow, 0);
    }
}

// No wall kick: a blocked turn is simply undone.
void rotate_piece(GameState& g) {
    if (!piece_actions_allowed(g)) return;
    const int32_t old_rot = g.piece_rot;
    g.piece_rot = (old_rot + 1) & 3;
    if (!piece_fits(g, g.piece_row, g.piece_col)) g.piece_rot = old_rot;
}

// Ends within size steps: every step that does not lock moves toward the edge.
void hard_drop(GameState& g) {
    if (!piece_actions_allowed(g)) return;
    while (!step_piece(g)) {
    }
}

void toggle_halt(GameState& g) {
    if (g.help_shown || g.phase == PHASE_OVERFLOW) return;
    if (g.phase == PHASE_HALT) {
        g.phase = g.phase_before_halt;
        return;
    }
    g.phase_before_halt = g.phase;
    g.phase = PHASE_HALT;
}

void toggle_colorblind(GameState& g) { g.colorblind = g.colorblind ? 0 : 1; }

void toggle_vector_lock(GameState& g) { g.vector_locked = g.vector_locked ? 0 : 1; }

void show_help(GameState& g) { g.help_shown = 1; }

void dismiss_help(GameState& g) { g.help_shown = 0; }
