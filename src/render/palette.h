// SPDX-License-Identifier: MIT
// Colours of the board view and the heads-up display, shared inside the presentation room.
#pragma once

#include <SDL.h>

#include "render/render.h"

constexpr Rgba COLOR_BACKGROUND = {8, 10, 8, 255};
constexpr Rgba COLOR_BOARD_FRAME = {90, 100, 70, 255};
constexpr Rgba COLOR_BOARD_BACKGROUND = {18, 22, 16, 255};
constexpr Rgba COLOR_GRID = {28, 34, 24, 255};
constexpr Rgba COLOR_FLASH = {255, 255, 240, 255};
constexpr Rgba COLOR_DOT = {8, 10, 8, 255};

constexpr Rgba COLOR_PANEL = {20, 24, 18, 255};  // header band and the fill of both boxes
constexpr Rgba COLOR_HEADER_RULE = {90, 100, 70, 255};
constexpr Rgba COLOR_TITLE = {180, 60, 40, 255};
constexpr Rgba COLOR_DIM_TEXT = {120, 130, 90, 255};  // status line, size tag, key hint
constexpr Rgba COLOR_TEXT = {200, 210, 160, 255};     // readouts and help text
constexpr Rgba COLOR_LOCK_TAG = {230, 170, 30, 255};
constexpr Rgba COLOR_CB_TAG = {50, 120, 240, 255};
constexpr Rgba COLOR_BOX_INK = {230, 235, 200, 255};  // box outlines and message text
constexpr Rgba COLOR_SCANLINE = {0, 0, 0, 40};

inline void set_draw_color(SDL_Renderer* const renderer, const Rgba color) {
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
}
