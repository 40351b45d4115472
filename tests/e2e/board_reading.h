// SPDX-License-Identifier: MIT
// The first game's 32 x 32 board as a screenshot shows it, whatever the shot's scale: where the
// falling piece is, and whether the HALT box is up.
#pragma once

#include <csignal>
#include <cstdint>
#include <vector>

#include "x_session.h"

namespace board_reading {

constexpr Rgb AMBER = {230, 170, 30};
constexpr Rgb GREEN = {60, 200, 70};
constexpr Rgb BOX_EDGE = {230, 235, 200};

// In the layout's window coordinates: cells of 20 px from (12, 84); the HALT box.
constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;
constexpr int32_t CELL_PX = 20;
constexpr int32_t SIZE = 32;
constexpr int32_t BOX_X = 264;
constexpr int32_t BOX_Y = 390;
constexpr int32_t BOX_W = 135;
constexpr int32_t BOX_H = 36;

// The scanlines dim every second row of the layout, the even ones on one frame, the odd ones on
// the next: of two neighbouring rows one is clear. The layout is drawn at a whole-number scale
// from the shot's top left corner.
inline bool shows(const Shot& shot, int32_t x, int32_t y, int32_t scale, Rgb want) {
    return shot.at(x * scale, y * scale) == want || shot.at(x * scale, (y + 1) * scale) == want;
}

inline bool under_the_box(int32_t row, int32_t col) {
    const int32_t x = BOARD_X + col * CELL_PX;
    const int32_t y = BOARD_Y + row * CELL_PX;
    return x + CELL_PX > BOX_X && x < BOX_X + BOX_W && y + CELL_PX > BOX_Y && y < BOX_Y + BOX_H;
}

// Cell numbers (row * 32 + column) whose middle shows a faction colour, in order; cells the
// HALT box would cover are left out, whether it is up or not.
inline std::vector<int32_t> faction_cells(const Shot& shot, int32_t scale) {
    std::vector<int32_t> cells;
    for (int32_t row = 0; row < SIZE; ++row) {
        for (int32_t col = 0; col < SIZE; ++col) {
            if (under_the_box(row, col)) continue;
            const int32_t x = BOARD_X + col * CELL_PX + CELL_PX / 2;
            const int32_t y = BOARD_Y + row * CELL_PX + CELL_PX / 2;
            if (shows(shot, x, y, scale, AMBER) || shows(shot, x, y, scale, GREEN)) cells.push_back(row * SIZE + col);
        }
    }
    return cells;
}

// The whole piece in view, two cells clear of the box and of the board's sides, so that one
// step in any direction keeps it in view.
inline bool piece_clear(const std::vector<int32_t>& cells) {
    if (cells.size() != 4) return false;
    for (const int32_t cell : cells) {
        const int32_t row = cell / SIZE;
        const int32_t col = cell % SIZE;
        if (row < 2 || col < 2 || row >= SIZE - 2 || col >= SIZE - 2) return false;
        for (int32_t dr = -2; dr <= 2; ++dr) {
            for (int32_t dc = -2; dc <= 2; ++dc) {
                if (under_the_box(row + dr, col + dc)) return false;
            }
        }
    }
    return true;
}

// b is a, or a moved by one cell: the most the piece can fall between a shot and the moment
// the game hears that the player left.
inline bool at_most_one_step(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    if (a.size() != b.size()) return false;
    const int32_t steps[] = {0, 1, -1, SIZE, -SIZE};
    for (const int32_t step : steps) {
        bool same = true;
        for (size_t i = 0; i < a.size(); ++i) same = same && b[i] == a[i] + step;
        if (same) return true;
    }
    return false;
}

// After N, the new game's first piece once it stands wholly in view and clear of the box, read
// with the game stopped, which is left stopped: whatever the machine's load, the game then runs
// at most one pass, and the piece falls at most one cell, before it hears of the leaving.
// A busy game may not have taken the N yet while the last game's piece stands clear, so a clear
// piece counts only after a shot without one, the new piece coming in under the box: the last
// game's piece only falls away from the box, and once it locks no lone piece is seen again.
// take_shot fills shot; empty where the piece never stood clear within the deadline.
template <typename TakeShot>
std::vector<int32_t> piece_with_game_stopped(pid_t game, milliseconds deadline, TakeShot take_shot, const Shot& shot,
                                             int32_t scale) {
    std::vector<int32_t> seen;
    const bool came_in = wait_until(deadline, [&] { return take_shot() && !piece_clear(faction_cells(shot, scale)); });
    if (!came_in) return seen;
    wait_until(deadline, [&] {
        if (!take_shot() || !piece_clear(faction_cells(shot, scale))) return false;
        kill(game, SIGSTOP);
        seen = take_shot() ? faction_cells(shot, scale) : std::vector<int32_t>{};
        if (piece_clear(seen)) return true;
        kill(game, SIGCONT);
        return false;
    });
    return seen;
}

// The box's left edge, lit or dimmed, half way down.
inline bool halt_box_shown(const Shot& shot, int32_t scale) {
    const int32_t y = BOX_Y + BOX_H / 2;
    return shows(shot, BOX_X, y, scale, BOX_EDGE) || shows(shot, BOX_X, y, scale, dimmed(BOX_EDGE));
}

}  // namespace board_reading
