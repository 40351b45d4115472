// SPDX-License-Identifier: MIT
#include <cstdint>

#include "app/app.h"
#include "render/font.h"
#include "render/palette.h"
#include "render/render.h"

// Draws the help page over the board while help_shown is set. Box and text are both placed from
// the board's corner, so they move together with it. Lines are neither wrapped nor clipped to the
// box, so their length and number must suit the board's size.
constexpr int32_t BOX_MARGIN_X = 16;
constexpr int32_t BOX_MARGIN_Y = 24;
constexpr int32_t TEXT_X = 28;
constexpr int32_t FIRST_LINE_Y = 36;
// Leaves 4 empty rows between 8-pixel glyphs. The last of the 17 lines starts 36 + 16 * 12 = 228
// pixels below the board's top.
constexpr int32_t LINE_PITCH = 12;

// An empty line draws nothing but still takes its pitch.
static constexpr const char* HelpLines[] = {
    "Vorlune for Linux",
    "32x32+ Quarantile",
    "Two factions. Purge 8.",
    "",
    "After the Alignment,",
    "order is the Cull Schedule.",
    "STATUS: CONDITIONING ACTIVE",
    "",
    "Created by Velmor",
    "Desktop port: SDL2 / X11+Wayland",
    "",
    "Keys: Arrows = screen direction",
    "A/D strafe  Space/Z/R rotate",
    "Enter drop  P pause  N new",
    "1/2/3 size 32/48/64  Esc quit",
    "",
    "(any key dismisses)",
};

void draw_help_overlay(const App& app) {
    if (!app.game.help_shown) return;
    SDL_Renderer* const renderer = app.renderer;

    const SDL_Rect box = {app.board_x + BOX_MARGIN_X,
                          app.board_y + BOX_MARGIN_Y,
                          app.board_px - 2 * BOX_MARGIN_X,
                          app.board_px - 2 * BOX_MARGIN_Y};
    // The fill covers the border pixels as well, so the outline has to follow it.
    set_draw_color(renderer, COLOR_PANEL);
    SDL_RenderFillRect(renderer, &box);
    set_draw_color(renderer, COLOR_BOX_INK);
    SDL_RenderDrawRect(renderer, &box);

    int32_t y = app.board_y + FIRST_LINE_Y;
    for (const char* const line : HelpLines) {
        draw_text(renderer, app.board_x + TEXT_X, y, line, COLOR_TEXT);
        y += LINE_PITCH;
    }
}
