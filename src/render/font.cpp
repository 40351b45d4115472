#include "render/font.h"
#include "render/palette.h"

constexpr uint8_t FIRST_PRINTABLE = 32;
constexpr uint8_t PRINTABLE_COUNT = 95;  // 32..126
constexpr uint8_t FALLBACK_GLYPH = '?';

const uint8_t* glyph_for(const uint8_t c) {
    // Unsigned wrap folds everything below 32 above 126, so one comparison covers both ends.
    const uint8_t offset = static_cast<uint8_t>(c - FIRST_PRINTABLE);
    return FontGlyphs[offset < PRINTABLE_COUNT ? c : FALLBACK_GLYPH];
}

void draw_text(SDL_Renderer* const renderer, const int32_t x, const int32_t y, const char* const text,
               const Rgba color) {
    int32_t cx = x;
    for (const char* p = text; *p != '\0'; ++p) {
        set_draw_color(renderer, color);
        const uint8_t* const glyph = glyph_for(static_cast<uint8_t>(*p));
        for (int32_t r = 0; r < 8; ++r) {
            for (int32_t b = 0; b < 8; ++b) {
                if (glyph[r] & (1u << b)) SDL_RenderDrawPoint(renderer, cx + b, y + r);
            }
        }
        cx += FONT_ADVANCE;
    }
}

void draw_text_2x(SDL_Renderer* const renderer, const int32_t x, const int32_t y, const char* const text,
                  const Rgba color) {
    int32_t cx = x;
    for (const char* p = text; *p != '\0'; ++p) {
        set_draw_color(renderer, color);
        const uint8_t* const glyph = glyph_for(static_cast<uint8_t>(*p));
        for (int32_t r = 0; r < 8; ++r) {
            for (int32_t b = 0; b < 8; ++b) {
                if (!(glyph[r] & (1u << b))) continue;
                const SDL_Rect square = {cx + 2 * b, y + 2 * r, 2, 2};
                SDL_RenderFillRect(renderer, &square);
            }
        }
        cx += FONT_ADVANCE_2X;
    }
}
