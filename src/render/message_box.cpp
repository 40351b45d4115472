// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "game/game.h"
#include "render/font.h"
#include "render/palette.h"
#include "render/render.h"

// Draws a box with a message in the middle of the board for the phases listed in Messages.
// message_for looks the phase up, and its null result means that nothing is drawn. The box takes
// its width from the text, so a longer message widens it on both sides.
constexpr int32_t PAD_X = 8;
constexpr int32_t BOX_ABOVE_CENTER = 14;
constexpr int32_t BOX_H = 36;
constexpr int32_t TEXT_ABOVE_CENTER = 8;

struct PhaseMessage {
    uint32_t phase;
    const char* text;
};

static constexpr PhaseMessage Messages[] = {
    {PHASE_HALT, "// HALT"},
    {PHASE_OVERFLOW, "OVERFLOW - N FOR NEW PROTOCOL"},
};

static const char* message_for(const uint32_t phase) {
    for (const PhaseMessage& m : Messages) {
        if (m.phase == phase) return m.text;
    }
    return nullptr;
}

void draw_message_box(const App& app) {
    const char* const text = message_for(app.game.phase);
    if (text == nullptr) return;
    SDL_Renderer* const renderer = app.renderer;

    // Includes the one-pixel gap after the last glyph: the 7 characters of the halt message give 7
    // * 17 = 119.
    const int32_t w = FONT_ADVANCE_2X * static_cast<int32_t>(strlen(text));
    const int32_t tx = app.board_x + (app.board_px - w) / 2;
    const int32_t cy = app.board_y + app.board_px / 2;
    // The text sits high in the box: 6 rows above it, 14 below.
    const SDL_Rect box = {tx - PAD_X, cy - BOX_ABOVE_CENTER, w + 2 * PAD_X, BOX_H};
    set_draw_color(renderer, COLOR_PANEL);
    SDL_RenderFillRect(renderer, &box);
    set_draw_color(renderer, COLOR_BOX_INK);
    SDL_RenderDrawRect(renderer, &box);
    draw_text_2x(renderer, tx, cy - TEXT_ABOVE_CENTER, text, COLOR_BOX_INK);
}
