// SPDX-License-Identifier: MIT
#include <string>

#include <gtest/gtest.h>

#include "canvas.h"

// Measured on SDL's software renderer: (0, 0, 0, 40) blended over a colour keeps 215/255 of each
// channel, rounded down.
constexpr Rgba UNDER = {200, 210, 160, 255};
// For example, 200 * 215 / 255 is 168.6 and becomes 168. Alpha stays at 255.
constexpr Rgba UNDER_DARKENED = {168, 177, 134, 255};
// This value and the two below are literals that belong to the palette's current colours, so
// changing PANEL, RULE or BACKGROUND means updating them as well.
constexpr Rgba PANEL_DARKENED = {16, 20, 15, 255};
constexpr Rgba RULE_DARKENED = {75, 84, 59, 255};
constexpr Rgba BACKGROUND_DARKENED = {6, 8, 6, 255};

// Ink drawn opaque, or blended with another rule, or with another alpha, misses these values.
TEST(Scanlines, BlendTheirInkOverWhatLiesUnderneath) {
    struct Case {
        const char* name;
        Rgba under;
        Rgba darkened;
    };
    // The plain colours test the rounding at its ends: 255 becomes 215, 0 stays 0, and 1 * 215 /
    // 255 is 0.84, which becomes 0.
    const Case cases[] = {
        {"help text", UNDER, UNDER_DARKENED},
        {"header band", PANEL, PANEL_DARKENED},
        {"header rule", RULE, RULE_DARKENED},
        {"window background", BACKGROUND, BACKGROUND_DARKENED},
        {"flash", FLASH, {215, 215, 202, 255}},
        {"white", {255, 255, 255, 255}, {215, 215, 215, 255}},
        {"black stays black", {0, 0, 0, 255}, {0, 0, 0, 255}},
        {"small values round down", {1, 2, 3, 255}, {0, 1, 2, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(LAYOUT_32);
        canvas.fill(c.under);
        draw_scanlines(canvas.app);
        // The frame count is left as the canvas starts it, where the even rows are dark. window_h
        // - 2 is such a row, and row 1 must keep its colour.
        const Probe probes[] = {
            {"darkened row, left end", 0, 0, c.darkened},
            {"darkened row, right end", LAYOUT_32.window_w - 1, 0, c.darkened},
            {"darkened row, last", LAYOUT_32.window_w / 2, LAYOUT_32.window_h - 2, c.darkened},
            {"row between", LAYOUT_32.window_w / 2, 1, c.under},
        };
        expect_pixels(canvas, probes);
    }
}

// A row is dark when its parity equals that of the frame count. The largest count is odd and wraps
// to 0, which is even, so the alternation goes on across the wrap.
TEST(Scanlines, DarkenEveryOtherRowAcrossTheWholeWindowByFrameParity) {
    struct Case {
        const char* name;
        uint32_t frame_count;
        int32_t dark_parity;
    };
    const Case cases[] = {
        {"first frame", 0, 0},
        {"second frame", 1, 1},
        {"odd frame", 7, 1},
        {"even frame near the wrap", 0xFFFFFFFEu, 0},
        {"last frame before the wrap", 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(LAYOUT_32);
        canvas.fill(UNDER);
        canvas.app.frame_count = c.frame_count;
        draw_scanlines(canvas.app);
        for (int32_t y = 0; y < LAYOUT_32.window_h; ++y) {
            const Rgba want = (y & 1) == c.dark_parity ? UNDER_DARKENED : UNDER;
            // Left edge, middle and right edge, to show that a line spans the whole window.
            for (const int32_t x : {0, LAYOUT_32.window_w / 2, LAYOUT_32.window_w - 1}) {
                expect_pixel(canvas, "row " + std::to_string(y), x, y, want);
            }
        }
        EXPECT_EQ(canvas.app.frame_count, c.frame_count) << "only render_frame counts frames";
    }
}

TEST(Scanlines, TwoConsecutiveFramesDarkenComplementaryRows) {
    Canvas canvas(LAYOUT_48);
    // No message box belongs to this phase.
    canvas.app.game.phase = PHASE_SETTLE;
    // Column 3 shows only the header band, its rule and the window background.
    const auto plain = [](const int32_t y) { return y < 71 ? PANEL : y == 71 ? RULE : BACKGROUND; };
    const auto dark = [](const int32_t y) {
        return y < 71 ? PANEL_DARKENED : y == 71 ? RULE_DARKENED : BACKGROUND_DARKENED;
    };
    Rgba first[LAYOUT_48.window_h];
    canvas.frame();
    // The first frame has to be saved here, because the second one draws over the same canvas.
    for (int32_t y = 0; y < LAYOUT_48.window_h; ++y) first[y] = canvas.at(3, y);
    canvas.frame();
    for (int32_t y = 0; y < LAYOUT_48.window_h; ++y) {
        const Rgba second = canvas.at(3, y);
        // The first frame is drawn with an even count and darkens the even rows; the second has an
        // odd count and darkens the others. Each row is therefore dark in exactly one of the two.
        const bool even = (y & 1) == 0;
        const Rgba want_first = even ? dark(y) : plain(y);
        const Rgba want_second = even ? plain(y) : dark(y);
        if (!(first[y] == want_first) || !(second == want_second)) {
            ADD_FAILURE() << "row " << y << " at x 3: found " << first[y] << " then " << second << ", wanted "
                          << want_first << " then " << want_second;
        }
    }
}

// Checks the blend mode twice, by asking the renderer and by its effect on a real fill.
TEST(Scanlines, LeaveTheBlendModeNoneSoLaterFillsAreOpaque) {
    Canvas canvas(LAYOUT_64);
    canvas.fill(UNDER);
    draw_scanlines(canvas.app);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(canvas.app.renderer, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_NONE);

    // Translucent ink replaces the pixel outright instead of mixing with it.
    SDL_SetRenderDrawColor(canvas.app.renderer, 0, 0, 0, 40);
    const SDL_Rect square = {100, 100, 4, 4};
    SDL_RenderFillRect(canvas.app.renderer, &square);
    expect_uniform(canvas, "fill after the scanlines", {100, 100, 4, 4}, Rgba{0, 0, 0, 40});
}
