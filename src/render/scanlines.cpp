// SPDX-License-Identifier: MIT
#include <cstdint>

#include "app/app.h"
#include "render/palette.h"
#include "render/render.h"

// The only element drawn with blending; everything else relies on NONE being restored here.
void draw_scanlines(const App& app) {
    SDL_Renderer* const renderer = app.renderer;
    set_draw_color(renderer, COLOR_SCANLINE);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The parity of the frame picks the rows, so the pattern shifts by one row every frame.
    for (int32_t y = static_cast<int32_t>(app.frame_count & 1U); y < app.window_h; y += 2) {
        SDL_RenderDrawLine(renderer, 0, y, app.window_w, y);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}
