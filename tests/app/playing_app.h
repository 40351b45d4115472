// SPDX-License-Identifier: MIT
// A windowless App in play: a fresh 32 x 32 game whose piece falls south, so
// left and right on screen are the strafe axis and Down is the soft drop.
#pragma once

#include <cstring>

#include "app/app.h"
#include "app/keyboard.h"
#include "app/layout.h"

inline void start_playing(App& app) {
    memset(&app, 0, sizeof app);
    game_init(app.game, 32);
    app.game.vector = VECTOR_SOUTH;
    compute_layout(app);
}

inline int32_t occupied_cells(const GameState& g) {
    int32_t count = 0;
    for (int32_t i = 0; i < g.size * g.size; ++i) {
        if (g.cells[i] & CELL_FACTION_MASK) count += 1;
    }
    return count;
}
