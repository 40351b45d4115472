// SPDX-License-Identifier: MIT
#include <cstdint>

#include "app/app.h"
#include "game/game.h"
#include "render/palette.h"
#include "render/render.h"

constexpr int32_t GRID_STEP = 8;               // a grid line at every eighth cell boundary
constexpr int32_t LARGEST_FLUSH_CELL_PX = 11;  // cells this small touch their neighbours
constexpr int32_t SMALLEST_DOTTED_CELL_PX = 8;
constexpr int32_t DOT_OFFSET = 2;
constexpr int32_t DOT_SIDE = 3;

static void draw_board_frame(const App& app) {
    SDL_Renderer* const renderer = app.renderer;
    const SDL_Rect frame = {app.board_x - 1, app.board_y - 1, app.board_px + 2, app.board_px + 2};
    set_draw_color(renderer, COLOR_BOARD_FRAME);
    SDL_RenderFillRect(renderer, &frame);

    const SDL_Rect background = {app.board_x, app.board_y, app.board_px, app.board_px};
    set_draw_color(renderer, COLOR_BOARD_BACKGROUND);
    SDL_RenderFillRect(renderer, &background);
}

// The line for k = size lands on the frame's right and bottom edge, one pixel past the background.
static void draw_grid(const App& app) {
    SDL_Renderer* const renderer = app.renderer;
    const int32_t x0 = app.board_x;
    const int32_t y0 = app.board_y;
    const int32_t end = app.board_px;
    set_draw_color(renderer, COLOR_GRID);
    for (int32_t k = 0; k <= app.game.size; k += GRID_STEP) {
        const int32_t o = k * app.cell_px;
        SDL_RenderDrawLine(renderer, x0 + o, y0, x0 + o, y0 + end);
        SDL_RenderDrawLine(renderer, x0, y0 + o, x0 + end, y0 + o);
    }
}

static void draw_locked_cells(const App& app) {
    const GameState& g = app.game;
    for (int32_t row = 0; row < g.size; ++row) {
        for (int32_t col = 0; col < g.size; ++col) {
            const uint8_t c = g.cells[row * g.size + col];
            const int32_t faction = c & CELL_FACTION_MASK;
            if (faction == 0) continue;
            if (c & CELL_MARK) {
                draw_cell(app, row, col, COLOR_FLASH, false);
                continue;
            }
            draw_cell(app, row, col, faction_color(g.colorblind, faction), g.colorblind && faction == 2);
        }
    }
}

static void draw_active_piece(const App& app) {
    const GameState& g = app.game;
    if (g.phase != PHASE_ACTIVE && g.phase != PHASE_HALT) return;
    const Rgba color = faction_color(g.colorblind, g.piece_faction);
    const bool dot = g.colorblind && g.piece_faction == 2;
    for (int32_t k = 0; k < 4; ++k) {
        int32_t row = 0;
        int32_t col = 0;
        if (!piece_cell(g, k, row, col)) continue;
        if (row < 0 || row >= g.size || col < 0 || col >= g.size) continue;
        draw_cell(app, row, col, color, dot);
    }
}

void draw_cell(const App& app, const int32_t row, const int32_t col, const Rgba color, const bool dot) {
    SDL_Renderer* const renderer = app.renderer;
    const int32_t inset = app.cell_px > LARGEST_FLUSH_CELL_PX ? 1 : 0;
    const int32_t x = app.board_x + col * app.cell_px + inset;
    const int32_t y = app.board_y + row * app.cell_px + inset;
    const int32_t side = app.cell_px - 2 * inset;
    const SDL_Rect square = {x, y, side, side};
    set_draw_color(renderer, color);
    SDL_RenderFillRect(renderer, &square);
    if (!dot || app.cell_px < SMALLEST_DOTTED_CELL_PX) return;
    const SDL_Rect mark = {x + DOT_OFFSET, y + DOT_OFFSET, DOT_SIDE, DOT_SIDE};
    set_draw_color(renderer, COLOR_DOT);
    SDL_RenderFillRect(renderer, &mark);
}

// The frame goes into the shell's frame target, to be copied onto the output at its place,
// unless that place is the layout's own rectangle: the output is then the layout's size (or a
// pixel more, which the clear covers), and a copy would change nothing.
static bool draws_through_target(const App& app) {
    if (app.frame.texture == nullptr) return false;
    const SDL_Rect one_to_one = {0, 0, app.window_w, app.window_h};
    return !SDL_RectEquals(&app.frame.place, &one_to_one);
}

// Returns whether the frame goes into the target: where the renderer refuses it, the frame is
// drawn straight, unscaled, rather than copied from a target that never received it.
// In the target only the layout's part is cleared, and the pixel beyond its right and bottom
// edges, which a filtered copy may blend into them; SDL clips it to the target.
static bool begin_frame(const App& app, const bool through_target) {
    bool into_target = false;
    if (app.frame.texture != nullptr) {
        into_target = through_target && SDL_SetRenderTarget(app.renderer, app.frame.texture) == 0;
        if (!into_target) SDL_SetRenderTarget(app.renderer, nullptr);
    }
    set_draw_color(app.renderer, COLOR_BACKGROUND);
    if (into_target) {
        const SDL_Rect part = {0, 0, app.window_w + 1, app.window_h + 1};
        SDL_RenderFillRect(app.renderer, &part);
    } else {
        SDL_RenderClear(app.renderer);
    }
    return into_target;
}

// Farther than any output reaches; SDL clips the margins to the output.
constexpr int32_t BEYOND_ANY_OUTPUT = 1 << 15;

// Only the margins around the frame's place are cleared: the copy covers the rest. They reach
// to the output's edges whatever its size, even one grown since the place was found.
static void present_frame(const App& app, const bool through_target) {
    SDL_Renderer* const renderer = app.renderer;
    if (through_target) {
        SDL_SetRenderTarget(renderer, nullptr);
        const SDL_Rect& place = app.frame.place;
        const SDL_Rect margins[] = {
            {0, 0, BEYOND_ANY_OUTPUT, place.y},
            {0, place.y + place.h, BEYOND_ANY_OUTPUT, BEYOND_ANY_OUTPUT},
            {0, place.y, place.x, place.h},
            {place.x + place.w, place.y, BEYOND_ANY_OUTPUT, place.h},
        };
        set_draw_color(renderer, COLOR_BACKGROUND);
        SDL_RenderFillRects(renderer, margins, 4);
        const SDL_Rect frame = {0, 0, app.window_w, app.window_h};
        SDL_RenderCopy(renderer, app.frame.texture, &frame, &place);
    }
    SDL_RenderPresent(renderer);
}

void render_frame(App& app) {
    const bool through_target = begin_frame(app, draws_through_target(app));

    draw_header(app);
    draw_board_frame(app);
    draw_grid(app);
    draw_locked_cells(app);
    draw_active_piece(app);  // over the locked cells

    draw_message_box(app);
    draw_help_overlay(app);  // after the box, so it covers it
    draw_key_hint(app);
    draw_scanlines(app);  // reads frame_count before it is raised
    ++app.frame_count;
    present_frame(app, through_target);
}
