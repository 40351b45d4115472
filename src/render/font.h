// SPDX-License-Identifier: MIT
// The built-in 8x8 bitmap font, drawn one renderer call per set pixel.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "render/render.h"

// Glyph c is FontGlyphs[c]; byte r is pixel row r from the top, bit b pixel column b from the left.
constexpr int32_t GLYPH_PX = 8;  // glyphs are square: rows per glyph and bits per row
extern const uint8_t FontGlyphs[128][GLYPH_PX];

// Callers measure their texts by these. Double size is one pixel more than twice single,
// so 16-pixel glyphs still keep a gap between them.
constexpr int32_t FONT_ADVANCE = 8;
constexpr int32_t FONT_ADVANCE_2X = 17;

const uint8_t* glyph_for(uint8_t c);
void draw_text(SDL_Renderer* renderer, int32_t x, int32_t y, const char* text, Rgba color);
void draw_text_2x(SDL_Renderer* renderer, int32_t x, int32_t y, const char* text, Rgba color);
