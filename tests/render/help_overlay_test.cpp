// SPDX-License-Identifier: MIT
#include <string>

#include <gtest/gtest.h>

#include "canvas.h"

// Draws the help overlay alone and checks its outlined box and its text, line by line. HelpLine
// pairs a line's text with its distance from the board's top edge, and the table of them repeats
// what draw_help_overlay must show, so a change of wording or spacing has to be made in both. The
// parameterised test runs on three board sizes: the box grows with the board while the text keeps
// its place. A last test checks that nothing is drawn while help is not shown.
struct HelpLine {
    int32_t dy;  // from the board's top edge
    const char* text;
};

// Lines stand 12 pixels apart: 36 + 16 * 12 = 228 for the seventeenth. Empty entries keep their
// slot.
constexpr HelpLine HELP_LINES[] = {
    {36, "Vorlune for Linux"},
    {48, "32x32+ Quarantile"},
    {60, "Two factions. Purge 8."},
    {72, ""},
    {84, "After the Alignment,"},
    {96, "order is the Cull Schedule."},
    {108, "STATUS: CONDITIONING ACTIVE"},
    {120, ""},
    {132, "Created by Velmor"},
    {144, "Desktop port: SDL2 / X11+Wayland"},
    {156, ""},
    {168, "Keys: Arrows = screen direction"},
    {180, "A/D strafe  Space/Z/R rotate"},
    {192, "Enter drop  P pause  N new"},
    {204, "1/2/3 size 32/48/64  Esc quit"},
    {216, ""},
    {228, "(any key dismisses)"},
};

class HelpOverlay : public ::testing::TestWithParam<Layout> {};

INSTANTIATE_TEST_SUITE_P(Layouts, HelpOverlay, ::testing::Values(LAYOUT_32, LAYOUT_48, LAYOUT_64),
                         [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST_P(HelpOverlay, BoxAndSeventeenLinesStandInsideTheBoard) {
    const Layout& layout = GetParam();
    Canvas canvas(layout);
    canvas.fill(BOARD);
    canvas.app.game.help_shown = 1;
    draw_help_overlay(canvas.app);

    // The box is inset 16 pixels at the sides and 24 above and below, so a 640-pixel board gives
    // 608 by 592.
    const Rect box = {BOARD_X + 16, BOARD_Y + 24, layout.board_px - 32, layout.board_px - 48};
    expect_outlined_box(canvas, "help box", box, BOX_INK, PANEL, BOARD);

    // Each line owns a 12-row band across the box; an empty one is box fill throughout.
    const int32_t inner_x = box.x + 1;
    // Leaves out the one-pixel outline on both sides.
    const int32_t inner_w = box.w - 2;
    expect_uniform(canvas, "above the first line", {inner_x, box.y + 1, inner_w, 36 - 24 - 1}, PANEL);
    for (const HelpLine& line : HELP_LINES) {
        const std::string what = std::string("help line \"") + line.text + "\"";
        expect_text(canvas,
                    what,
                    {inner_x, BOARD_Y + line.dy, inner_w, 12},
                    BOARD_X + 28,
                    BOARD_Y + line.dy,
                    line.text,
                    1,
                    TEXT,
                    PANEL);
    }
    // 240 is 228 + 12, where the last line's band ends.
    expect_uniform(canvas, "below the last line", {inner_x, BOARD_Y + 240, inner_w, 40}, PANEL);
}

// The OVERFLOW phase alone must not bring up the help box, as only help_shown decides that.
TEST(HelpOverlayHidden, DrawsNothing) {
    Canvas canvas(LAYOUT_32);
    canvas.fill(BOARD);
    canvas.app.game.phase = PHASE_OVERFLOW;
    draw_help_overlay(canvas.app);
    expect_uniform(canvas, "board", {BOARD_X, BOARD_Y, 640, 640}, BOARD);
}
