// SPDX-License-Identifier: MIT
// Presentation: draws one whole frame from the App record.
// Reads the App and its game; the only field it writes is frame_count.
#pragma once

#include <cstdint>

struct App;

struct Rgba {
    uint8_t r, g, b, a;
};

void render_frame(App& app);
Rgba faction_color(bool colorblind, int32_t faction);
void draw_cell(const App& app, int32_t row, int32_t col, Rgba color, bool dot);

// Heads-up display and overlays, called by render_frame in this order.
void draw_header(const App& app);
void draw_message_box(const App& app);
void draw_help_overlay(const App& app);
void draw_key_hint(const App& app);
void draw_scanlines(const App& app);
