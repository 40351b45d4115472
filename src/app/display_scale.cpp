#include "app/app.h"

static float ratio(int32_t output, int32_t window) {
    if (output <= 0 || window <= 0) return 1.0f;
    return static_cast<float>(output) / static_cast<float>(window);
}

RenderScale display_scale(int32_t output_w, int32_t output_h, int32_t window_w, int32_t window_h) {
    return RenderScale{ratio(output_w, window_w), ratio(output_h, window_h)};
}

// Called after the renderer is created and after every change of the window's
// size or display; a size query that fails leaves the scale as it was.
void fit_renderer_to_window(App& app) {
    int output_w = 0;
    int output_h = 0;
    if (SDL_GetRendererOutputSize(app.renderer, &output_w, &output_h) != 0) return;
    int window_w = 0;
    int window_h = 0;
    SDL_GetWindowSize(app.window, &window_w, &window_h);
    if (window_w <= 0 || window_h <= 0) return;
    const RenderScale scale = display_scale(output_w, output_h, window_w, window_h);
    SDL_RenderSetScale(app.renderer, scale.x, scale.y);
}
