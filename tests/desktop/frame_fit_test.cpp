// SPDX-License-Identifier: MIT
// The whole frame mapped onto outputs of other sizes, drawn by SDL's software renderer
// into an offscreen surface of the output's size, as the window's real output would be.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/layout.h"
#include "desktop/frame_fit.h"
#include "render/canvas.h"
#include "render/render.h"

namespace {

// Scaled smoothly by s < 1, a one-pixel line keeps at least 1 - 1 / 2s of its colour in its
// nearest row: a sixth at 0.6, less a sixth of that under a scanline.
constexpr double LINE_SHARE = 0.1;
constexpr double INK_SHARE = 0.3;

// How far c has come from `from` toward `to`: 0 at from, 1 at to, per-channel sums.
double share_toward(const Rgba c, const Rgba from, const Rgba to) {
    const int32_t whole = (to.r - from.r) + (to.g - from.g) + (to.b - from.b);
    const int32_t part = (c.r - from.r) + (c.g - from.g) + (c.b - from.b);
    return static_cast<double>(part) / whole;
}

// The band's colour, lit or under a scanline, perhaps blended with the margin at its ends.
bool panel_like(const Rgba c) {
    return share_toward(c, BACKGROUND, PANEL) >= 0.5 && share_toward(c, BACKGROUND, PANEL) <= 1.1;
}

// One frame of a game on a board of the given size, drawn onto an output of its own size.
struct Output {
    Output(int32_t board, int32_t w, int32_t h, bool fitted) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) return;
        app.renderer = SDL_CreateSoftwareRenderer(surface);
        if (app.renderer == nullptr) return;
        SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_NONE);
        game_init(app.game, board);
        compute_layout(app);
        if (!fitted) return;
        app.frame.texture = create_frame_target(app.renderer, surface->format->format);
        fit_renderer_to_window(app);
    }
    ~Output() {
        if (app.renderer) SDL_DestroyRenderer(app.renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool ready() const { return surface != nullptr && app.renderer != nullptr; }
    void frame(const GameState& game) {
        app.game = game;
        render_frame(app);
        SDL_RenderFlush(app.renderer);
    }
    Rgba at(int32_t x, int32_t y) const {
        const auto* const row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + 4 * x, sizeof pixel);
        Rgba c{};
        SDL_GetRGBA(pixel, surface->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }

    SDL_Surface* surface = nullptr;
    App app{};
};

// At the layout's own size, and at twice it, the frame is the unscaled frame pixel for pixel.
struct ExactCase {
    const char* name;
    int32_t board;
    int32_t factor;
};

const ExactCase ExactCases[] = {
    {"density 1, 32", 32, 1},
    {"density 1, 64", 64, 1},
    {"density 2, 32", 32, 2},
    {"density 2, 48", 48, 2},
};

TEST(FrameFit, AtTheLayoutsSizeAndAtTwiceItIsTheUnscaledFrame) {
    for (const ExactCase& c : ExactCases) {
        SCOPED_TRACE(c.name);
        Output plain(c.board, 1, 1, false);
        const int32_t w = plain.app.window_w;
        const int32_t h = plain.app.window_h;
        Output reference(c.board, w, h, false);
        Output fitted(c.board, w * c.factor, h * c.factor, true);
        ASSERT_TRUE(reference.ready() && fitted.ready()) << SDL_GetError();
        reference.frame(reference.app.game);
        fitted.frame(reference.app.game);
        int32_t differing = 0;
        for (int32_t y = 0; y < h * c.factor; ++y) {
            for (int32_t x = 0; x < w * c.factor; ++x) {
                const Rgba want = reference.at(x / c.factor, y / c.factor);
                const Rgba found = fitted.at(x, y);
                if (found == want) continue;
                if (++differing <= 3) ADD_FAILURE() << "(" << x << ", " << y << "): " << found << ", wanted " << want;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Other outputs: the largest proportional scale, centred, margins in the background colour.
// Where the content lands is written out per case.
struct LetterboxCase {
    const char* name;
    int32_t board;
    int32_t output_w;
    int32_t output_h;
    SDL_Rect content;
};

const LetterboxCase LetterboxCases[] = {
    {"a 900x1000 tile", 32, 900, 1000, {15, 0, 869, 1000}},
    {"a 1280x720 kiosk output", 32, 1280, 720, {327, 0, 625, 720}},
    {"a 1920x1080 kiosk output, 48", 48, 1920, 1080, {484, 0, 952, 1080}},
    {"a window shrunk to 650x748", 32, 650, 748, {0, 0, 650, 747}},
    {"a window shrunk to 657x748, 64", 64, 657, 748, {0, 0, 657, 747}},
    {"a portrait 700x1200 tile", 32, 700, 1200, {0, 197, 700, 805}},
};

class Letterbox : public ::testing::Test {
protected:
    void expect_margin(const Output& out, const SDL_Rect& area, const char* what) {
        int32_t wrong = 0;
        for (int32_t y = area.y; y < area.y + area.h; ++y) {
            for (int32_t x = area.x; x < area.x + area.w; ++x) {
                if (out.at(x, y) == BACKGROUND) continue;
                if (++wrong <= 3) ADD_FAILURE() << what << " (" << x << ", " << y << "): " << out.at(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }
};

TEST_F(Letterbox, TheFrameFillsTheLargestCentredRectangle) {
    for (const LetterboxCase& c : LetterboxCases) {
        SCOPED_TRACE(c.name);
        Output out(c.board, c.output_w, c.output_h, true);
        ASSERT_TRUE(out.ready()) << SDL_GetError();
        out.frame(out.app.game);
        const SDL_Rect& in = c.content;
        const App& app = out.app;
        const double scale = static_cast<double>(in.w) / app.window_w;
        const auto sx = [&](int32_t x) { return in.x + static_cast<int32_t>(x * scale); };
        const auto sy = [&](int32_t y) { return in.y + static_cast<int32_t>(y * scale); };

        expect_margin(out, {0, 0, c.output_w, in.y}, "top margin");
        expect_margin(out, {0, 0, in.x, c.output_h}, "left margin");
        expect_margin(out, {in.x + in.w, 0, c.output_w - in.x - in.w, c.output_h}, "right margin");
        expect_margin(out, {0, in.y + in.h, c.output_w, c.output_h - in.y - in.h}, "bottom margin");

        // The header band runs from the content's left edge to its right edge.
        const int32_t band_y = sy(30);
        EXPECT_TRUE(panel_like(out.at(in.x, band_y))) << "band, left end: " << out.at(in.x, band_y);
        EXPECT_TRUE(panel_like(out.at(in.x + in.w - 1, band_y)))
            << "band, right end: " << out.at(in.x + in.w - 1, band_y);
        // The board frame's left edge: the first pixel from the left margin that leans toward it.
        const int32_t frame_y = sy(app.board_y + app.board_px / 2);
        int32_t frame_x = 0;
        while (frame_x < c.output_w && share_toward(out.at(frame_x, frame_y), BACKGROUND, FRAME) < LINE_SHARE) {
            ++frame_x;
        }
        EXPECT_NEAR(frame_x, sx(app.board_x - 1), 1) << "the board frame's left edge in row " << frame_y;

        // The key hint's ink lies in its own scaled rows, below the board, starting at its scaled x.
        const int32_t hint_top = sy(app.window_h - 20) - 1;
        const int32_t hint_bottom = sy(app.window_h - 12) + 1;
        int32_t ink = 0;
        int32_t misplaced = 0;
        int32_t leftmost = c.output_w;
        for (int32_t y = sy(app.board_y + app.board_px + 2); y < in.y + in.h; ++y) {
            for (int32_t x = in.x; x < in.x + in.w; ++x) {
                if (share_toward(out.at(x, y), BACKGROUND, DIM_TEXT) < INK_SHARE) continue;
                ink += 1;
                if (y < hint_top || y > hint_bottom) misplaced += 1;
                if (x < leftmost) leftmost = x;
            }
        }
        EXPECT_GT(ink, 100) << "key hint ink";
        EXPECT_EQ(misplaced, 0) << "key hint ink outside rows " << hint_top << " to " << hint_bottom;
        EXPECT_NEAR(leftmost, sx(12), 1) << "key hint's first ink column";
    }
}

// Shrunk to fit, nearest pixels would drop whole rows and columns: of the glyphs, and of the
// one-pixel lines. Scaled smoothly, each line leaves a trace in the rows (or columns) its scaled
// place covers: lit in one of two frames (the scanlines dim alternate rows), at least a third
// of the way from the window's background to its colour down to a scale of 0.75, more than any
// of its neighbours reaches alone (the header band, the grid, the background).
struct ShrinkCase {
    const char* name;
    int32_t board;
    int32_t output_w;
    int32_t output_h;
};

const ShrinkCase ShrinkCases[] = {
    {"48 on a 1366 x 768 laptop under a panel and a title bar", 48, 614, 699},
    {"32 at nine tenths", 32, 598, 688},
    {"64 at three quarters", 64, 546, 621},
};

constexpr int32_t HEADER_RULE_Y = 71;
constexpr double TRACE_SHARE = 0.3;

// The strongest trace of FRAME's colour (that of the header rule too) along the scaled line.
double trace_of_line(const Output& out, bool horizontal, int32_t line, int32_t across) {
    const SDL_Rect& in = out.app.frame.place;
    const double scale = static_cast<double>(in.w) / out.app.window_w;
    const int32_t origin = horizontal ? in.y : in.x;
    const int32_t first = origin + static_cast<int32_t>(line * scale) - 1;
    const int32_t last = origin + static_cast<int32_t>((line + 1) * scale) + 1;
    const int32_t at = (horizontal ? in.x : in.y) + static_cast<int32_t>(across * scale);
    double strongest = 0;
    for (int32_t k = first; k <= last; ++k) {
        const Rgba c = horizontal ? out.at(at, k) : out.at(k, at);
        strongest = std::max(strongest, share_toward(c, BACKGROUND, FRAME));
    }
    return strongest;
}

TEST(FrameFit, ShrunkNoOnePixelLineIsLost) {
    for (const ShrinkCase& c : ShrinkCases) {
        SCOPED_TRACE(c.name);
        Output out(c.board, c.output_w, c.output_h, true);
        ASSERT_TRUE(out.ready()) << SDL_GetError();
        const App& app = out.app;
        ASSERT_LT(app.frame.place.w, app.window_w);
        struct Line {
            const char* what;
            bool horizontal;
            int32_t line;
            int32_t across;
        };
        const Line lines[] = {
            {"the header's rule", true, HEADER_RULE_Y, app.window_w / 3},
            {"the board frame's top", true, app.board_y - 1, app.board_x + app.cell_px / 2},
            {"the board frame's left side", false, app.board_x - 1, app.board_y + app.cell_px / 2},
        };
        double traces[3] = {0, 0, 0};
        for (int32_t frame = 0; frame < 2; ++frame) {
            out.frame(out.app.game);
            for (size_t i = 0; i < 3; ++i) {
                traces[i] =
                    std::max(traces[i], trace_of_line(out, lines[i].horizontal, lines[i].line, lines[i].across));
            }
        }
        for (size_t i = 0; i < 3; ++i) EXPECT_GE(traces[i], TRACE_SHARE) << lines[i].what;
    }
}

// A filtered copy on a GPU blends the texel past the layout's right and bottom edges into them
// (SDL's software renderer stays inside the rectangle it copies, so the output cannot show it
// here). The target is larger than the layout and keeps whatever it held there, a larger
// board's frame or a new texture's undefined pixels: that texel must be the frame's own, the
// same whatever the target held before.
struct LeftoverCase {
    const char* name;
    int32_t board;
    int32_t output_w;
    int32_t output_h;
};

const LeftoverCase LeftoverCases[] = {
    {"scaled up by 1.5", 32, 996, 1146},
    {"scaled up by 1.25, 64", 64, 910, 1035},
    {"shrunk to 650x748", 32, 650, 748},
};

constexpr Rgba LEFTOVER = {255, 0, 255, 255};  // a colour the game never draws

// The target's pixels in `area` once a frame is drawn into a target that held `held` before.
std::vector<Rgba> target_after_frame(const LeftoverCase& c, const Rgba held, const SDL_Rect& area) {
    Output out(c.board, c.output_w, c.output_h, true);
    SDL_Renderer* const renderer = out.app.renderer;
    SDL_Texture* const target = out.app.frame.texture;
    if (!out.ready() || target == nullptr || SDL_SetRenderTarget(renderer, target) != 0) return {};
    SDL_SetRenderDrawColor(renderer, held.r, held.g, held.b, held.a);
    SDL_RenderClear(renderer);
    SDL_SetRenderTarget(renderer, nullptr);
    out.frame(out.app.game);
    std::vector<uint8_t> bytes(static_cast<size_t>(area.w) * static_cast<size_t>(area.h) * 4);
    SDL_SetRenderTarget(renderer, target);
    const int read = SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGBA32, bytes.data(), area.w * 4);
    SDL_SetRenderTarget(renderer, nullptr);
    if (read != 0) return {};
    std::vector<Rgba> pixels;
    for (size_t i = 0; i < bytes.size(); i += 4) pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return pixels;
}

TEST(FrameFit, ThePixelPastTheLayoutsEdgesInTheTargetIsTheFramesWhateverTheTargetHeld) {
    for (const LeftoverCase& c : LeftoverCases) {
        SCOPED_TRACE(c.name);
        Output probe(c.board, c.output_w, c.output_h, true);
        ASSERT_TRUE(probe.ready() && probe.app.frame.texture != nullptr) << SDL_GetError();
        const int32_t w = probe.app.window_w;
        const int32_t h = probe.app.window_h;
        ASSERT_NE(probe.app.frame.place.w, w) << "the copy is not scaled";
        const struct {
            const char* what;
            SDL_Rect area;
        } edges[] = {{"the column past the right edge", {w, 0, 1, h + 1}},
                     {"the row past the bottom edge", {0, h, w + 1, 1}}};
        for (const auto& edge : edges) {
            SCOPED_TRACE(edge.what);
            const std::vector<Rgba> clean = target_after_frame(c, BACKGROUND, edge.area);
            const std::vector<Rgba> stale = target_after_frame(c, LEFTOVER, edge.area);
            ASSERT_EQ(clean.size(), static_cast<size_t>(edge.area.w * edge.area.h)) << SDL_GetError();
            ASSERT_EQ(stale.size(), clean.size()) << SDL_GetError();
            int32_t wrong = 0;
            for (size_t k = 0; k < stale.size(); ++k) {
                if (stale[k] == clean[k]) continue;
                const int32_t at = static_cast<int32_t>(k);
                if (++wrong <= 3) {
                    ADD_FAILURE() << "(" << edge.area.x + at % edge.area.w << ", " << edge.area.y + at / edge.area.w
                                  << "): " << stale[k] << ", wanted " << clean[k];
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace
