// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "game/game.h"
#include "render/font.h"
#include "render/palette.h"
#include "render/render.h"

constexpr int32_t HEADER_H = 72;
constexpr int32_t MARGIN_X = 12;
constexpr int32_t TITLE_Y = 8;
constexpr int32_t STATUS_Y = 22;
constexpr int32_t READOUT_Y = 40;
constexpr size_t TEXT_BUFFER = 64;

struct HeaderText {
    const char* text;
    int32_t y;
    Rgba color;
};

static constexpr HeaderText LeftTexts[] = {
    {"QUARANTILE", TITLE_Y, COLOR_TITLE},
    {"STATUS: CONDITIONING ACTIVE", STATUS_Y, COLOR_DIM_TEXT},
};

// One of the game's 0/1 flags. Named, because clang-format 14 and 19 space a member
// pointer's declarator differently, and no spelling of it pleases both.
using GameFlag = uint8_t GameState::*;

// Right-aligned tags, each shown only while its toggle is set.
struct ToggleTag {
    const char* text;
    int32_t y;
    Rgba color;
    GameFlag toggle;
};

static constexpr ToggleTag ToggleTags[] = {
    {"LOCK", TITLE_Y, COLOR_LOCK_TAG, &GameState::vector_locked},
    {"CB", STATUS_Y, COLOR_CB_TAG, &GameState::colorblind},
};

// Fixed x positions: a long number runs on toward the next readout rather than pushing it.
constexpr int32_t THREAT_X = 12;
constexpr int32_t PURGES_X = 122;
constexpr int32_t VECTOR_X = 232;
constexpr int32_t FACTION_X = 352;

// Ends the text's advance MARGIN_X short of the right edge, mirroring the left margin.
static int32_t right_aligned_x(const App& app, const char* const text) {
    return app.window_w - MARGIN_X - FONT_ADVANCE * static_cast<int32_t>(strlen(text));
}

void draw_header(const App& app) {
    SDL_Renderer* const renderer = app.renderer;
    const GameState& g = app.game;

    const SDL_Rect band = {0, 0, app.window_w, HEADER_H};
    set_draw_color(renderer, COLOR_PANEL);
    SDL_RenderFillRect(renderer, &band);
    set_draw_color(renderer, COLOR_HEADER_RULE);
    SDL_RenderDrawLine(renderer, 0, HEADER_H - 1, app.window_w, HEADER_H - 1);

    for (const HeaderText& t : LeftTexts) draw_text(renderer, MARGIN_X, t.y, t.text, t.color);

    char text[TEXT_BUFFER];
    snprintf(text, sizeof text, "THREAT %d", g.threat);
    draw_text(renderer, THREAT_X, READOUT_Y, text, COLOR_TEXT);
    snprintf(text, sizeof text, "PURGES %d", g.purges);
    draw_text(renderer, PURGES_X, READOUT_Y, text, COLOR_TEXT);
    snprintf(text, sizeof text, "VECTOR %s", vector_name(g.vector));
    draw_text(renderer, VECTOR_X, READOUT_Y, text, COLOR_TEXT);
    snprintf(text, sizeof text, "FACTION %s", faction_name(g));
    draw_text(renderer, FACTION_X, READOUT_Y, text, faction_color(g.colorblind, g.piece_faction));

    for (const ToggleTag& t : ToggleTags) {
        if (g.*t.toggle) draw_text(renderer, right_aligned_x(app, t.text), t.y, t.text, t.color);
    }

    snprintf(text, sizeof text, "%dx%d", g.size, g.size);
    draw_text(renderer, right_aligned_x(app, text), READOUT_Y, text, COLOR_DIM_TEXT);
}
