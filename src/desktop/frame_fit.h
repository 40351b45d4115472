// SPDX-License-Identifier: MIT
// The frame, drawn in the layout's window coordinates, mapped onto the window's real output:
// whatever size the output has (a high pixel density, a tile, a window shrunk to fit), the
// whole frame shows at the largest scale that fits, centred, margins in the background colour.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "app/app.h"

// sdl2-compat has SDL 3 scale a Wayland window up from one pixel per unit unless the program
// says it draws at the output's own density, as this one does; SDL 2 ignores the hint.
void ask_for_native_pixel_density();

// The largest layout of every board size from 32 to 64: cell_px x size is never more than 720.
constexpr int32_t FRAME_TARGET_W = 744;
constexpr int32_t FRAME_TARGET_H = 844;

// One target for every board: the largest layout fits in it. In the output's own pixel format
// where the renderer offers it, so that a software renderer's filtered copy converts nothing
// (SDL 2 would convert through a scratch surface every frame). Null where the renderer has no
// target textures.
SDL_Texture* create_frame_target(SDL_Renderer* renderer, uint32_t output_format);

// Where a layout of layout_w x layout_h lands on an output of out_w x out_h pixels.
SDL_Rect frame_placement(int32_t layout_w, int32_t layout_h, int32_t out_w, int32_t out_h);

// Places the frame on the renderer's output as it is now; run again whenever it changes.
void fit_renderer_to_window(App& app);
