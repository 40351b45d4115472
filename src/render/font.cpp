// SPDX-License-Identifier: MIT
#include <cstdint>

#include "render/font.h"
#include "render/palette.h"
#include "render/render.h"

constexpr uint8_t FIRST_PRINTABLE = 32;
constexpr uint8_t PRINTABLE_COUNT = 95;  // 32..126
constexpr uint8_t FALLBACK_GLYPH = '?';

const uint8_t* glyph_for(const uint8_t c) {
    // Unsigned wrap folds everything below 32 above 126, so one comparison covers both ends.
    const uint8_t offset = static_cast<uint8_t>(c - FIRST_PRINTABLE);
    return FontGlyphs[offset < PRINTABLE_COUNT ? c : FALLBACK_GLYPH];
}

// One renderer call per set pixel of a glyph whose top-left is (gx, gy); (b, r) is the pixel's
// column and row in the glyph.
using PixelDraw = void (*)(SDL_Renderer* renderer, int32_t gx, int32_t gy, int32_t b, int32_t r);

static void draw_point(SDL_Renderer* const renderer, const int32_t gx, const int32_t gy, const int32_t b,
                       const int32_t r) {
    SDL_RenderDrawPoint(renderer, gx + b, gy + r);
}

static void fill_square_2x(SDL_Renderer* const renderer, const int32_t gx, const int32_t gy, const int32_t b,
                           const int32_t r) {
    const SDL_Rect square = {gx + 2 * b, gy + 2 * r, 2, 2};
    SDL_RenderFillRect(renderer, &square);
}

// The colour is set inside the walk, before every character: an empty text sets none.
static void draw_glyphs(SDL_Renderer* const renderer, const int32_t x, const int32_t y, const char* const text,
                        const Rgba color, const PixelDraw draw_pixel, const int32_t advance) {
    int32_t cx = x;
    for (const char* p = text; *p != '\0'; ++p) {
        set_draw_color(renderer, color);
        const uint8_t* const glyph = glyph_for(static_cast<uint8_t>(*p));
        for (int32_t r = 0; r < GLYPH_PX; ++r) {
            for (int32_t b = 0; b < GLYPH_PX; ++b) {
                if (glyph[r] & (1U << b)) draw_pixel(renderer, cx, y, b, r);
            }
        }
        cx += advance;
    }
}

void draw_text(SDL_Renderer* const renderer, const int32_t x, const int32_t y, const char* const text,
               const Rgba color) {
    draw_glyphs(renderer, x, y, text, color, draw_point, FONT_ADVANCE);
}

void draw_text_2x(SDL_Renderer* const renderer, const int32_t x, const int32_t y, const char* const text,
                  const Rgba color) {
    draw_glyphs(renderer, x, y, text, color, fill_square_2x, FONT_ADVANCE_2X);
}
