// SPDX-License-Identifier: MIT
// Whole frames on SDL's software renderer into an offscreen surface of the window's
// size, drawn as the game draws them: at the layout's own size straight onto the output, or
// scaled, into the frame target and copied onto the output through the filter. Each beside a
// baseline frame that only clears and presents the same surface, and each scaled one beside the
// bare copy of the target onto the output, which is SDL's own share of it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "app/layout.h"
#include "bench/boards.h"
#include "desktop/frame_fit.h"
#include "render/render.h"

namespace {

struct FrameCase {
    const char* name;
    void (*prepare)(App& app);
    int32_t output_percent;  // of the layout's size
};

// Mid-game: a third of the board settled along its edges, a piece falling, no overlay.
void typical_32(App& app) {
    bench_game(app.game, 32);
    fill_board(app.game, FILL_RANDOM);
    const int32_t n = app.game.size;
    for (int32_t r = 6; r < n - 6; ++r) {
        for (int32_t c = 6; c < n - 6; ++c) app.game.cells[r * n + c] = 0;
    }
}

// Everything at once: every cell taken and dotted, both tags, the OVERFLOW box and help.
void worst_64(App& app) {
    bench_game(app.game, 64);
    fill_board(app.game, FILL_FULL, 2);
    app.game.colorblind = 1;
    app.game.vector_locked = 1;
    app.game.help_shown = 1;
    app.game.phase = PHASE_OVERFLOW;
}

void random_32(App& app) {
    bench_game(app.game, 32);
    fill_board(app.game, FILL_RANDOM);
}

constexpr FrameCase FRAME_CASES[] = {
    {"typical_32", typical_32, 100},
    {"worst_64", worst_64, 100},
    // A full random board on a window shrunk to 90 %, as on a laptop screen.
    {"typical_32_shrunk", random_32, 90},
    // A window shrunk to three quarters, and a desktop scale of 150 %.
    {"typical_32_at_75", typical_32, 75},
    {"typical_32_at_150", typical_32, 150},
    {"worst_64_at_75", worst_64, 75},
    {"worst_64_at_150", worst_64, 150},
};
constexpr int64_t FRAME_CASE_COUNT = sizeof(FRAME_CASES) / sizeof(FRAME_CASES[0]);

App app;

SDL_Surface* prepare_app(const FrameCase& c) {
    app = App{};
    c.prepare(app);
    compute_layout(app);
    const int32_t w = app.window_w * c.output_percent / 100;
    const int32_t h = app.window_h * c.output_percent / 100;
    SDL_Surface* const surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    if (surface) app.renderer = SDL_CreateSoftwareRenderer(surface);
    if (!app.renderer) return surface;
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_NONE);
    app.frame.texture = create_frame_target(app.renderer, surface->format->format);
    fit_renderer_to_window(app);
    return surface;
}

void release_app(SDL_Surface* surface) {
    if (app.renderer) SDL_DestroyRenderer(app.renderer);
    app.renderer = nullptr;
    app.frame.texture = nullptr;
    SDL_FreeSurface(surface);
}

void BM_render_frame(benchmark::State& state) {
    const FrameCase& c = FRAME_CASES[state.range(0)];
    SDL_Surface* const surface = prepare_app(c);
    if (!app.renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) render_frame(app);
    release_app(surface);
    state.SetLabel(c.name);
}
BENCHMARK(BM_render_frame)->DenseRange(0, FRAME_CASE_COUNT - 1)->Unit(benchmark::kMicrosecond);

void BM_baseline_frame(benchmark::State& state) {
    const FrameCase& c = FRAME_CASES[state.range(0)];
    SDL_Surface* const surface = prepare_app(c);
    if (!app.renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(app.renderer, 8, 10, 8, 255);
        SDL_RenderClear(app.renderer);
        SDL_RenderPresent(app.renderer);
    }
    release_app(surface);
    state.SetLabel(c.name);
}
BENCHMARK(BM_baseline_frame)->DenseRange(0, FRAME_CASE_COUNT - 1)->Unit(benchmark::kMicrosecond);

// The target, holding one frame, copied onto the output at the frame's place and presented:
// what SDL itself spends on a scaled frame.
void BM_bare_copy(benchmark::State& state) {
    const FrameCase& c = FRAME_CASES[state.range(0)];
    SDL_Surface* const surface = prepare_app(c);
    if (!app.renderer || !app.frame.texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    render_frame(app);
    const SDL_Rect frame = {0, 0, app.window_w, app.window_h};
    for (auto _ : state) {
        SDL_RenderCopy(app.renderer, app.frame.texture, &frame, &app.frame.place);
        SDL_RenderPresent(app.renderer);
    }
    release_app(surface);
    state.SetLabel(c.name);
}
BENCHMARK(BM_bare_copy)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int64_t k = 0; k < FRAME_CASE_COUNT; ++k) {
            if (FRAME_CASES[k].output_percent != 100) b->Arg(k);
        }
    })
    ->Unit(benchmark::kMicrosecond);

}  // namespace
