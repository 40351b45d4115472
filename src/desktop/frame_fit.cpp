// SPDX-License-Identifier: MIT
#include <cstdint>

#include "app/app.h"
#include "desktop/frame_fit.h"

void ask_for_native_pixel_density() {
    SDL_SetHintWithPriority("SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY", "0", SDL_HINT_OVERRIDE);
}

SDL_Texture* create_frame_target(SDL_Renderer* renderer, const uint32_t output_format) {
    SDL_Texture* target = nullptr;
    if (output_format != SDL_PIXELFORMAT_UNKNOWN) {
        target = SDL_CreateTexture(renderer, output_format, SDL_TEXTUREACCESS_TARGET, FRAME_TARGET_W, FRAME_TARGET_H);
    }
    if (target == nullptr) {
        target = SDL_CreateTexture(
            renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, FRAME_TARGET_W, FRAME_TARGET_H);
    }
    // Copied as it is: the scanlines' blending has already happened inside it.
    if (target != nullptr) SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    return target;
}

// Rounded down on the side that does not fill the output, as SDL's own letterboxing does.
SDL_Rect frame_placement(const int32_t layout_w, const int32_t layout_h, const int32_t out_w, const int32_t out_h) {
    int64_t w = out_w;
    int64_t h = out_h;
    if (static_cast<int64_t>(layout_w) * out_h > static_cast<int64_t>(layout_h) * out_w) {
        h = static_cast<int64_t>(layout_h) * out_w / layout_w;
    } else {
        w = static_cast<int64_t>(layout_w) * out_h / layout_h;
    }
    return SDL_Rect{
        static_cast<int>((out_w - w) / 2), static_cast<int>((out_h - h) / 2), static_cast<int>(w), static_cast<int>(h)};
}

// Nearest pixels keep a whole-number scale exact; at any other scale they would drop whole
// rows and columns of the glyphs and the one-pixel lines, so the copy is filtered.
static bool is_whole_scale(const SDL_Rect& place, const int32_t layout_w, const int32_t layout_h) {
    if (place.w < layout_w || place.w % layout_w != 0) return false;
    return place.h == place.w / layout_w * layout_h;
}

void fit_renderer_to_window(App& app) {
    if (app.frame.texture == nullptr) {
        SDL_RenderSetLogicalSize(app.renderer, app.window_w, app.window_h);
        return;
    }
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(app.renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) {
        out_w = app.window_w;
        out_h = app.window_h;
    }
    app.frame.place = frame_placement(app.window_w, app.window_h, out_w, out_h);
    const bool whole = is_whole_scale(app.frame.place, app.window_w, app.window_h);
    SDL_SetTextureScaleMode(app.frame.texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}
