// SPDX-License-Identifier: MIT
#include <cstdint>

#include "app/app.h"
#include "game/game.h"

// Differences are unsigned so the rate holds across the wrap of the 32-bit clock.
// A fourth tick drops whatever backlog is left: after a stall the game falls
// behind the clock instead of racing to catch up.
int32_t run_due_ticks(App& app, uint32_t now, uint32_t& anchor) {
    int32_t count = 0;
    while (now - anchor >= TICK_MS) {
        anchor += TICK_MS;
        count += 1;
        game_tick(app.game);
        if (count == MAX_TICKS_PER_FRAME) {
            anchor = now;
            break;
        }
    }
    return count;
}
