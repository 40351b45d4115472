// SPDX-License-Identifier: MIT
#include <cstdint>

#include "app/app.h"
#include "app/keyboard.h"
#include "game/game.h"

static bool any_key_held(const App& app) {
    return app.strafe_left_held || app.strafe_right_held || app.hold_drow != 0 || app.hold_dcol != 0;
}

// One clock for all six keys, so held keys repeat together. The phase is tested
// once: the moves below each guard themselves if an earlier one changed it.
void repeat_held_keys(App& app, uint32_t now) {
    if (app.game.phase != PHASE_ACTIVE || app.game.help_shown) return;
    if (!any_key_held(app)) return;
    if (now - app.last_repeat_ms < REPEAT_MS) return;
    if (app.strafe_left_held) strafe_left(app.game);
    if (app.strafe_right_held) strafe_right(app.game);
    if (app.hold_drow != 0 || app.hold_dcol != 0) move_screen(app.game, app.hold_drow, app.hold_dcol);
    app.last_repeat_ms = now;
}
