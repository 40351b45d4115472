// The built-in 8x8 bitmap font, drawn one renderer call per set pixel.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "render/render.h"

// Glyph c is FontGlyphs[c]; byte r is pixel row r from the top, bit b pixel column b from the left.
extern const uint8_t FontGlyphs[128][8];

const uint8_t* glyph_for(uint8_t c);
void draw_text(SDL_Renderer* renderer, int32_t x, int32_t y, const char* text, Rgba color);
void draw_text_2x(SDL_Renderer* renderer, int32_t x, int32_t y, const char* text, Rgba color);
