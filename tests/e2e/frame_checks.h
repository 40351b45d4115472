// SPDX-License-Identifier: MIT
// Checks of the game's frame in its X11 window at a desktop's scale, shared by the tests that
// set the scale themselves and those that let a desktop set it: the 1:1 frame to compare a
// whole-number scale with, the board's edge sharp or filtered, the header band across the window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "frame_colours.h"
#include "x_session.h"

// gtest prints colours in its messages.
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace frame_checks {

inline const milliseconds START_DEADLINE(10000);
inline const milliseconds CHANGE_DEADLINE(5000);

constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;
// Rows of the frame that no game changes: the header above its readouts, and the key hint.
constexpr int32_t STILL_HEADER_ROWS = 40;
constexpr int32_t STILL_FOOTER_ROWS = 24;

struct Board {
    const char* key;  // the key that selects it; the game starts on the first
    int32_t layout_w;
    int32_t layout_h;
    int32_t board_px;
};
constexpr Board BOARDS[] = {{"1", 664, 764, 640}, {"2", 744, 844, 720}, {"3", 728, 828, 704}, {"1", 664, 764, 640}};
constexpr size_t STEPS = sizeof BOARDS / sizeof BOARDS[0];

// The 1:1 frame's still rows of the 32 board, in each scanline phase (which of every two rows
// is dimmed: the first or the second).
struct Reference {
    std::array<Shot, 2> phase;
    std::array<bool, 2> taken = {false, false};
};

inline bool is_still_row(int32_t y, int32_t layout_h) {
    return y < STILL_HEADER_ROWS || y >= layout_h - STILL_FOOTER_ROWS;
}

// The dimmed one of a frame's first two rows tells its phase.
inline int32_t phase_of(const Shot& shot, int32_t scale) {
    const auto lightness = [&](int32_t y) { return shot.at(0, y).r + shot.at(0, y).g + shot.at(0, y).b; };
    const int32_t first = lightness(0);
    const int32_t second = lightness(scale);
    if (first == second) return -1;
    return first < second ? 0 : 1;
}

// The game drawn 1:1 in a private Xvfb with nothing that asks for a scale.
inline Reference take_reference() {
    Reference reference;
    XServer server;
    if (!start_x_server(server, "1920x1200x24")) return reference;
    const std::string folder = make_temp_folder();
    Child game = start_child({QUARANTILE_BINARY},
                             {{"DISPLAY", server.display},
                              {"SDL_VIDEODRIVER", "x11"},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"GDK_SCALE", std::nullopt},
                              {"ASAN_OPTIONS", "detect_leaks=0"}},
                             folder,
                             "one-to-one");
    Window w = 0;
    const bool shown = wait_until(START_DEADLINE, [&] {
        w = find_window_of(server.connection, game.pid);
        return w != 0 && shows_the_game(server.connection, w);
    });
    Shot shot;
    const bool both = shown && wait_until(CHANGE_DEADLINE, [&] {
                          if (!screenshot(server.connection, w, shot) || shot.width != BOARDS[0].layout_w ||
                              shot.height != BOARDS[0].layout_h)
                              return false;
                          const int32_t phase = phase_of(shot, 1);
                          if (phase < 0) return false;
                          reference.phase[phase] = shot;
                          reference.taken[phase] = true;
                          return reference.taken[0] && reference.taken[1];
                      });
    if (!both) reference.taken = {false, false};
    stop_child(game);
    stop_x_server(server);
    remove_folder(folder);
    return reference;
}

// At a whole-number scale s, every pixel of the 1:1 frame's still rows is an s x s square
// of exactly its colour.
inline ::testing::AssertionResult still_rows_are_the_one_to_one_frame(Display* d, Window window, Shot& shot,
                                                                      const Reference& reference, int32_t scale) {
    std::string first_difference;
    const bool same = wait_until(CHANGE_DEADLINE, [&] {
        const Shot& first = reference.phase[0];
        if (!screenshot(d, window, shot) || shot.width != first.width * scale || shot.height != first.height * scale) {
            first_difference = "the window is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
            return false;
        }
        const int32_t phase = phase_of(shot, scale);
        if (phase < 0) return false;
        const Shot& one = reference.phase[phase];
        for (int32_t y = 0; y < one.height; ++y) {
            if (!is_still_row(y, one.height)) continue;
            for (int32_t x = 0; x < one.width; ++x) {
                for (int32_t i = 0; i < scale * scale; ++i) {
                    const int32_t sx = x * scale + i % scale;
                    const int32_t sy = y * scale + i / scale;
                    if (shot.at(sx, sy) == one.at(x, y)) continue;
                    std::ostringstream text;
                    text << "at (" << sx << ", " << sy << ") " << shot.at(sx, sy) << ", the 1:1 frame has "
                         << one.at(x, y) << " at (" << x << ", " << y << ")";
                    first_difference = text.str();
                    return false;
                }
            }
        }
        return true;
    });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not the 1:1 frame scaled by " << scale << ": " << first_difference;
}

// Along a row across the board's left edge: at a whole-number scale s every pixel is the
// window's background, the frame, the grid or the board's background (lit or dimmed), and
// the one-pixel frame is s pixels wide; at any other, the filter blends the frame with what
// lies beside it.
inline ::testing::AssertionResult board_edge_is_drawn_at(Display* d, Window window, Shot& shot, const Board& board,
                                                         int32_t w, int32_t h, int32_t scale) {
    const double s = std::min(static_cast<double>(w) / board.layout_w, static_cast<double>(h) / board.layout_h);
    const auto is = [](Rgb c, Rgb want) { return c == want || c == dimmed(want); };
    // Clear of the grid's rows.
    const int32_t y = static_cast<int32_t>((BOARD_Y + board.board_px / 2 + 5) * s);
    std::string row;
    const bool drawn = wait_until(CHANGE_DEADLINE, [&] {
        if (!screenshot(d, window, shot) || shot.width != w || shot.height != h) return false;
        std::ostringstream seen;
        int32_t frame = 0;
        int32_t blends = 0;
        for (int32_t x = static_cast<int32_t>((BOARD_X - 4) * s); x < static_cast<int32_t>((BOARD_X + 3) * s); ++x) {
            const Rgb c = shot.at(x, y);
            seen << " " << c;
            frame += is(c, BOARD_FRAME) ? 1 : 0;
            const bool pure = is(c, BACKGROUND) || is(c, BOARD_FRAME) || is(c, GRID) || is(c, BOARD_BACKGROUND);
            blends += pure ? 0 : 1;
        }
        row = seen.str();
        return scale > 0 ? blends == 0 && frame == scale : blends > 0;
    });
    if (drawn) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (scale > 0 ? "not sharp" : "not filtered")
                                         << " across the board's left edge, row " << y << ":" << row;
}

// The header band across the whole width, the window's background under the board.
inline ::testing::AssertionResult frame_fills(Display* d, Window window, Shot& shot, int32_t w, int32_t h) {
    const bool fills = wait_until(CHANGE_DEADLINE, [&] {
        if (!screenshot(d, window, shot) || shot.width != w || shot.height != h) return false;
        for (const int32_t x : {0, w / 2, w - 1}) {
            const double share = share_toward(shot.at(x, 2), BACKGROUND, PANEL);
            if (share < 0.5 || share > 1.1) return false;
        }
        return share_toward(shot.at(w / 2, h - 2), BACKGROUND, PANEL) < 0.5;
    });
    if (fills) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the header band does not span the window: " << shot.at(0, 2) << ", "
                                         << shot.at(w / 2, 2) << ", " << shot.at(w - 1, 2);
}

}  // namespace frame_checks
