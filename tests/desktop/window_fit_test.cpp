// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "desktop/window_fit.h"

namespace {

constexpr WindowBorders NO_BORDERS = {0, 0, 0, 0};
constexpr WindowBorders TITLE_BAR = {20, 0, 0, 0};  // top, left, bottom, right
constexpr WindowBorders FRAMED = {22, 4, 6, 4};

struct Board {
    const char* name;
    int32_t w;
    int32_t h;
};
constexpr Board BOARD_32 = {"32", 664, 764};
constexpr Board BOARD_48 = {"48", 744, 844};
constexpr Board BOARD_64 = {"64", 728, 828};

struct SizeCase {
    const char* name;
    SDL_Rect usable;
    WindowBorders borders;
    Board board;
    WindowSize want;
};

const SizeCase SizeCases[] = {
    {"a large screen keeps the layout's size, 32", {0, 0, 1920, 1200}, TITLE_BAR, BOARD_32, {664, 764}},
    {"a large screen keeps the layout's size, 48", {0, 0, 1920, 1200}, TITLE_BAR, BOARD_48, {744, 844}},
    {"a large screen keeps the layout's size, 64", {0, 0, 1920, 1200}, TITLE_BAR, BOARD_64, {728, 828}},
    {"exactly enough room is room enough", {0, 0, 664, 784}, TITLE_BAR, BOARD_32, {664, 764}},
    {"one pixel short shrinks the window", {0, 0, 664, 783}, TITLE_BAR, BOARD_32, {663, 763}},
    {"1366x768 with a title bar, 32", {0, 0, 1366, 768}, TITLE_BAR, BOARD_32, {650, 748}},
    {"1366x768 with a title bar, 48", {0, 0, 1366, 768}, TITLE_BAR, BOARD_48, {659, 748}},
    {"1366x768 with a title bar, 64", {0, 0, 1366, 768}, TITLE_BAR, BOARD_64, {657, 748}},
    {"1366x768 before the decorations are known", {0, 0, 1366, 768}, NO_BORDERS, BOARD_32, {664, 764}},
    {"1366x768 less a panel, with a whole frame", {0, 32, 1366, 736}, FRAMED, BOARD_48, {624, 708}},
    {"1440x900 with a title bar, 32", {0, 0, 1440, 900}, TITLE_BAR, BOARD_32, {664, 764}},
    {"1440x900 with a title bar, 48", {0, 0, 1440, 900}, TITLE_BAR, BOARD_48, {744, 844}},
    {"1440x900 with a title bar, 64", {0, 0, 1440, 900}, TITLE_BAR, BOARD_64, {728, 828}},
    {"a kiosk output of 1280x720", {0, 0, 1280, 720}, NO_BORDERS, BOARD_32, {625, 720}},
    {"a 640x480 screen", {0, 0, 640, 480}, TITLE_BAR, BOARD_48, {405, 460}},
    {"a 320x240 screen", {0, 0, 320, 240}, TITLE_BAR, BOARD_32, {191, 220}},
    {"a narrow, tall area is bound by its width", {0, 0, 600, 2000}, FRAMED, BOARD_32, {592, 681}},
    {"decorations larger than the area still leave a pixel", {0, 0, 10, 10}, FRAMED, BOARD_32, {1, 1}},
};

TEST(FitWindowSize, IsTheLayoutWhereItFitsElseTheLargestOfItsProportions) {
    for (const SizeCase& c : SizeCases) {
        SCOPED_TRACE(c.name);
        const WindowSize got = fit_window_size(c.usable, c.borders, c.board.w, c.board.h);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
    }
}

struct PlaceCase {
    const char* name;
    SDL_Rect usable;
    WindowBorders borders;
    SDL_Rect window;  // x, y of the inside, and its size
    SDL_Point want;
};

const PlaceCase PlaceCases[] = {
    {"a window inside stays put", {0, 0, 1440, 900}, TITLE_BAR, {388, 68, 664, 764}, {388, 68}},
    {"1440x900 after a press of 2: up just far enough", {0, 0, 1440, 900}, TITLE_BAR, {388, 68, 744, 844}, {388, 56}},
    {"a title bar above the top comes down", {0, 0, 1366, 768}, TITLE_BAR, {351, 2, 650, 748}, {351, 20}},
    {"past the right edge: left just far enough", {0, 0, 1366, 768}, FRAMED, {900, 100, 664, 600}, {698, 100}},
    {"past the left edge, the frame included", {0, 0, 1366, 768}, FRAMED, {2, 100, 664, 600}, {4, 100}},
    {"touching every edge is inside", {0, 0, 672, 792}, FRAMED, {4, 22, 664, 764}, {4, 22}},
    {"an area that does not start at 0", {1366, 32, 1440, 868}, TITLE_BAR, {1300, 10, 664, 764}, {1366, 52}},
    {"too tall for the area: the title bar stays reachable", {0, 0, 800, 600}, TITLE_BAR, {0, 0, 664, 764}, {0, 20}},
};

TEST(KeepWindowInside, MovesOnlyAsFarAsTheDecoratedWindowLeavesTheArea) {
    for (const PlaceCase& c : PlaceCases) {
        SCOPED_TRACE(c.name);
        const SDL_Point got = keep_window_inside(c.usable, c.borders, c.window);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
    }
}

// Where SDL cannot see the desktop (Wayland: the whole output usable, no borders), the window is
// sized to leave room for a panel and a title bar it cannot see; where it fits with room to
// spare it keeps the layout's size. Logical sizes of laptop screens at their common scales.
struct UnseenCase {
    const char* name;
    SDL_Rect usable;
    WindowBorders borders;
    bool unseen;
    Board board;
    WindowSize want;
};

const UnseenCase UnseenCases[] = {
    {"Wayland, 1366x768, 32", {0, 0, 1366, 768}, NO_BORDERS, true, BOARD_32, {590, 680}},
    {"Wayland, 1366x768, 48", {0, 0, 1366, 768}, NO_BORDERS, true, BOARD_48, {599, 680}},
    {"Wayland, 1366x768, 64", {0, 0, 1366, 768}, NO_BORDERS, true, BOARD_64, {597, 680}},
    {"Wayland, 1920x1080 at 150 %, 48", {0, 0, 1280, 720}, NO_BORDERS, true, BOARD_48, {557, 632}},
    {"Wayland, 1920x1080 at 200 %, 32", {0, 0, 960, 540}, NO_BORDERS, true, BOARD_32, {392, 452}},
    {"Wayland, 1920x1200 keeps the layout, 48", {0, 0, 1920, 1200}, NO_BORDERS, true, BOARD_48, {744, 844}},
    // The panel may stand on a side: on a portrait screen its width is what is short.
    {"Wayland, a portrait 1200x1920 at 200 %, 32", {0, 0, 600, 960}, NO_BORDERS, true, BOARD_32, {552, 635}},
    {"Wayland with decorations SDL reports: those, and a panel", {0, 0, 1366, 768}, FRAMED, true, BOARD_32, {601, 692}},
    {"X11 sees the desktop: 1366x768 before the decorations",
     {0, 0, 1366, 768},
     NO_BORDERS,
     false,
     BOARD_32,
     {664, 764}},
};

TEST(AllowForUnseenDesktop, LeavesRoomForThePanelAndTitleBarSdlCannotSee) {
    for (const UnseenCase& c : UnseenCases) {
        SCOPED_TRACE(c.name);
        const WindowRoom room = allow_for_unseen_desktop(c.usable, c.borders, c.unseen);
        const WindowSize got = fit_window_size(room.usable, room.borders, c.board.w, c.board.h);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
        if (!c.unseen) continue;
        // The decorated window fits beside or under the panel, whatever edge it is on.
        EXPECT_LE(got.h + room.borders.top + room.borders.bottom, c.usable.h - 44) << "under a 44-pixel panel";
        EXPECT_LE(got.w + room.borders.left + room.borders.right, c.usable.w - 44) << "beside a 44-pixel panel";
    }
}

// After each size asked for, the X server's size is compared with SDL's every 50 ms for 1.5 s
// (counted from the first pass after the ask), then no more: long enough for a window manager
// that tiles late. The watch is closed here; the comparisons are read from the record.
TEST(FollowHeldWindowSize, ComparesEveryFiftyMillisecondsForASecondAndAHalfAfterEachAsk) {
    const struct {
        const char* name;
        uint32_t start;
        uint32_t asked_again_at;  // 0: asked once
    } cases[] = {
        {"one ask", 5000, 0},
        {"across the clock's wrap", UINT32_MAX - 700, 0},
        {"asked again a second in", 5000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> want;
        for (uint32_t at = 50; at <= 1550 && (c.asked_again_at == 0 || at < c.asked_again_at); at += 50)
            want.push_back(at);
        if (c.asked_again_at != 0) {
            for (uint32_t at = c.asked_again_at + 50; at <= c.asked_again_at + 1550; at += 50) want.push_back(at);
        }
        App app = {};
        note_size_asked(app);
        std::vector<uint32_t> compared;
        for (uint32_t at = 0; at <= 4000; at += 10) {
            if (c.asked_again_at != 0 && at == c.asked_again_at) note_size_asked(app);
            const uint32_t before = app.size.checked_ms;
            const uint8_t due = app.size.check_due;
            follow_held_window_size(app, c.start + at);
            if (due == SIZE_CHECK_RUNNING && app.size.checked_ms != before) compared.push_back(at);
        }
        EXPECT_EQ(compared, want);
        EXPECT_EQ(app.size.check_due, SIZE_CHECK_NONE);
    }
}

}  // namespace
