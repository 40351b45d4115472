// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>

#include "app/app.h"
#include "app/layout.h"
#include "desktop/frame_fit.h"
#include "desktop/window_fit.h"

// Derives cell, board and window pixels from the game's board size, then fits window and renderer
// to them.
constexpr int32_t LAYOUT_BOARD_SPAN = 720;
constexpr int32_t MAX_CELL_PX = 20;
constexpr int32_t MIN_CELL_PX = 10;
constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;
constexpr int32_t SIDE_MARGINS = 24;
constexpr int32_t MIN_WINDOW_W = 420;
constexpr int32_t HEADER_AND_FOOTER = 124;

void compute_layout(App& app) {
    const int32_t n = app.game.size;
    // Division rounds down: 64 cells get 11 px, a 704 px board, while 32 would get 22 and are held
    // at 20. A size of 0 would divide by zero.
    const int32_t cell = std::clamp(LAYOUT_BOARD_SPAN / n, MIN_CELL_PX, MAX_CELL_PX);
    app.cell_px = cell;
    app.board_px = cell * n;
    app.board_x = BOARD_X;
    app.board_y = BOARD_Y;
    app.window_w = std::max(app.board_px + SIDE_MARGINS, MIN_WINDOW_W);
    app.window_h = app.board_px + HEADER_AND_FOOTER;
}

void apply_layout(App& app) {
    // Must come first: the renderer's fit reads window_w and window_h.
    compute_layout(app);
    fit_window_to_display(app, window_borders(app));
    fit_renderer_to_window(app);
}
