// SPDX-License-Identifier: MIT
// Pixel-test canvas: an App whose renderer is SDL's software renderer on an offscreen RGBA surface.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include <SDL.h>

#include "app/app.h"
#include "render/render.h"

// The colours the player sees, written out here so the tests do not share the renderer's constants.
constexpr Rgba BACKGROUND = {8, 10, 8, 255};
constexpr Rgba FRAME = {90, 100, 70, 255};
constexpr Rgba BOARD = {18, 22, 16, 255};
constexpr Rgba GRID = {28, 34, 24, 255};
constexpr Rgba FLASH = {255, 255, 240, 255};
constexpr Rgba DOT = {8, 10, 8, 255};
constexpr Rgba AMBER = {230, 170, 30, 255};
constexpr Rgba GREEN = {60, 200, 70, 255};
constexpr Rgba BLUE = {50, 120, 240, 255};
constexpr Rgba ORANGE = {240, 120, 30, 255};
constexpr Rgba PANEL = {20, 24, 18, 255};
constexpr Rgba RULE = {90, 100, 70, 255};
constexpr Rgba TITLE = {180, 60, 40, 255};
constexpr Rgba DIM_TEXT = {120, 130, 90, 255};
constexpr Rgba TEXT = {200, 210, 160, 255};
constexpr Rgba LOCK_TAG = {230, 170, 30, 255};
constexpr Rgba CB_TAG = {50, 120, 240, 255};
constexpr Rgba BOX_INK = {230, 235, 200, 255};
constexpr Rgba JUNK = {1, 2, 3, 255};  // a colour the game never draws

bool operator==(Rgba a, Rgba b);
std::ostream& operator<<(std::ostream& out, Rgba c);

// SDL's software renderer blends (0, 0, 0, 40) as c * (255 - 40) / 255, truncated, keeping alpha 255.
Rgba darkened(Rgba c);

struct Layout {
    const char* name;
    int32_t size;
    int32_t cell_px;
    int32_t board_px;
    int32_t window_w;
    int32_t window_h;
};

void PrintTo(const Layout& layout, std::ostream* out);

constexpr Layout LAYOUT_32 = {"board32", 32, 20, 640, 664, 764};
constexpr Layout LAYOUT_48 = {"board48", 48, 15, 720, 744, 844};
constexpr Layout LAYOUT_64 = {"board64", 64, 11, 704, 728, 828};
constexpr Layout LAYOUT_40 = {"board40", 40, 18, 720, 744, 844};
constexpr Layout LAYOUT_50 = {"board50", 50, 14, 700, 724, 824};  // not a multiple of 8
constexpr Layout LAYOUT_60 = {"board60", 60, 12, 720, 744, 844};  // the smallest cell that keeps a gap
constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;

struct Rect {
    int32_t x, y, w, h;
};

class Canvas {
public:
    explicit Canvas(const Layout& layout);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Fills the whole surface, bypassing the renderer's state.
    void fill(Rgba c);
    // render_frame, remembering which rows its scanlines darkened.
    void frame();
    Rgba at(int32_t x, int32_t y) const;
    // What a pixel drawn in c at row y looks like after the last frame() (c itself without one).
    Rgba seen(Rgba c, int32_t y) const;

    // Top-left pixel of the square a board cell owns.
    int32_t cell_x(int32_t col) const { return BOARD_X + col * app.cell_px; }
    int32_t cell_y(int32_t row) const { return BOARD_Y + row * app.cell_px; }

    App app{};

private:
    SDL_Surface* surface_ = nullptr;
    int32_t darkened_parity_ = -1;
};

// Each check below reports the point, the colour found and the colour wanted.
void expect_pixel(const Canvas& canvas, std::string_view what, int32_t x, int32_t y, Rgba want);

struct Probe {
    const char* what;
    int32_t x, y;
    Rgba want;
};
void expect_pixels(const Canvas& canvas, const Probe* probes, size_t count);
template <size_t N>
void expect_pixels(const Canvas& canvas, const Probe (&probes)[N]) {
    expect_pixels(canvas, probes, N);
}

void expect_uniform(const Canvas& canvas, std::string_view what, Rect area, Rgba want);

// The region must show exactly the text's glyph pixels in ink and paper everywhere else:
// scale 1 with an advance of 8, or scale 2 with an advance of 17.
void expect_text(const Canvas& canvas, std::string_view what, Rect area, int32_t x, int32_t y, const char* text,
                 int32_t scale, Rgba ink, Rgba paper);
// The text's own advance box, one pixel wider on each side.
void expect_text_line(const Canvas& canvas, int32_t x, int32_t y, const char* text, Rgba ink, Rgba paper);

// Outline pixels in ink, the ring just inside in fill, the ring just outside in outside.
void expect_outlined_box(const Canvas& canvas, std::string_view what, Rect box, Rgba ink, Rgba fill, Rgba outside);

// A picture of board cells from (top, left), one text row per board row: '.' board background,
// 'A' amber, 'G' green, 'B' blue, 'O' orange, '*' flash; blanks around the rows are ignored.
// Each cell is probed at its centre, clear of the dot.
void expect_cells(const Canvas& canvas, int32_t top, int32_t left, std::string_view picture);
