// SPDX-License-Identifier: MIT
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/playing_app.h"
#include "desktop/frame_fit.h"

namespace {

struct LayoutCase {
    const char* name;
    int32_t size;
    int32_t cell_px;
    int32_t board_px;
    int32_t window_w;
    int32_t window_h;
};

const LayoutCase LayoutCases[] = {
    {"32 is capped at 20 px a cell", 32, 20, 640, 664, 764},
    {"48 fills 720 px", 48, 15, 720, 744, 844},
    {"64 truncates to 11 px", 64, 11, 704, 728, 828},
    {"40, not a multiple of 8", 40, 18, 720, 744, 844},
    {"a board too small widens the window to 420", 16, 20, 320, 420, 444},
    {"a board too large is held at 10 px a cell", 80, 10, 800, 824, 924},
};

TEST(Layout, FollowsTheBoardSize) {
    for (const LayoutCase& c : LayoutCases) {
        SCOPED_TRACE(c.name);
        App app;
        memset(&app, 0, sizeof app);
        app.game.size = c.size;
        compute_layout(app);
        EXPECT_EQ(app.cell_px, c.cell_px);
        EXPECT_EQ(app.board_px, c.board_px);
        EXPECT_EQ(app.window_w, c.window_w);
        EXPECT_EQ(app.window_h, c.window_h);
        EXPECT_EQ(app.board_x, 12);
        EXPECT_EQ(app.board_y, 84);
    }
}

// One frame target serves every board the game can be given (32 to 64 after the clamp).
TEST(Layout, EveryBoardSizeFitsTheFrameTarget) {
    for (int32_t size = 32; size <= 64; ++size) {
        App app;
        memset(&app, 0, sizeof app);
        app.game.size = size;
        compute_layout(app);
        EXPECT_LE(app.window_w, FRAME_TARGET_W) << "board " << size;
        EXPECT_LE(app.window_h, FRAME_TARGET_H) << "board " << size;
    }
}

// A real window on SDL's offscreen video driver, with a software renderer.
class LayoutWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        start_playing(app);
        app.window = SDL_CreateWindow("layout", 0, 0, app.window_w, app.window_h, 0);
        ASSERT_NE(app.window, nullptr) << SDL_GetError();
        app.renderer = SDL_CreateRenderer(app.window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(app.renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (app.renderer) SDL_DestroyRenderer(app.renderer);
        if (app.window) SDL_DestroyWindow(app.window);
        SDL_Quit();
    }
    void expect_window_size(int w, int h) {
        int actual_w = 0;
        int actual_h = 0;
        SDL_GetWindowSize(app.window, &actual_w, &actual_h);
        EXPECT_EQ(actual_w, w);
        EXPECT_EQ(actual_h, h);
    }
    App app;
};

// The dummy driver's one display is 1024 x 768: the two larger boards' windows do not
// fit it and keep their proportions at its full height.
TEST_F(LayoutWindow, SizeKeysResizeTheWindowToFitTheDisplay) {
    const struct {
        SDL_Keycode key;
        int32_t size;
        int w;
        int h;
    } steps[] = {{SDLK_2, 48, 677, 768}, {SDLK_3, 64, 675, 768}, {SDLK_1, 32, 664, 764}};
    for (const auto& step : steps) {
        SCOPED_TRACE(SDL_GetKeyName(step.key));
        on_key_down(app, step.key);
        EXPECT_EQ(app.game.size, step.size);
        expect_window_size(step.w, step.h);
    }
}

TEST_F(LayoutWindow, TheSizeInPlayStillSetsTheWindow) {
    SDL_SetWindowSize(app.window, 300, 200);
    on_key_down(app, SDLK_1);
    expect_window_size(664, 764);
}

// Each size key places the frame anew on the window it has just sized, whole on its output
// (677 x 768 holds 677 x 767.99 of the 48 board's proportions: rounded down, a pixel short).
TEST_F(LayoutWindow, SizeKeysPlaceTheFrameOnTheWindowTheySize) {
    app.frame.texture = create_frame_target(app.renderer, SDL_GetWindowPixelFormat(app.window));
    ASSERT_NE(app.frame.texture, nullptr) << SDL_GetError();
    const struct {
        SDL_Keycode key;
        SDL_Rect place;
    } steps[] = {{SDLK_2, {0, 0, 677, 767}}, {SDLK_3, {0, 0, 675, 767}}, {SDLK_1, {0, 0, 664, 764}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(SDL_GetKeyName(step.key));
        app.frame.place = SDL_Rect{};
        on_key_down(app, step.key);
        const SDL_Rect& place = app.frame.place;
        EXPECT_TRUE(SDL_RectEquals(&place, &step.place))
            << "placed at " << place.x << ", " << place.y << ", " << place.w << " x " << place.h;
    }
}

}  // namespace
