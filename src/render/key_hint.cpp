// SPDX-License-Identifier: MIT
#include <cstdint>

#include "app/app.h"
#include "render/font.h"
#include "render/palette.h"
#include "render/render.h"

// Draws one line of key help at a fixed distance above the window's bottom edge, so it follows
// window_h and not the board.
constexpr int32_t KEY_HINT_X = 12;
constexpr int32_t KEY_HINT_ABOVE_BOTTOM = 20;

static constexpr const char* KEY_HINT = "Arrows move/soft-drop  A/D strafe  SPC/Z rot  Enter hard  P pause";

void draw_key_hint(const App& app) {
    draw_text(app.renderer, KEY_HINT_X, app.window_h - KEY_HINT_ABOVE_BOTTOM, KEY_HINT, COLOR_DIM_TEXT);
}
