// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "canvas.h"

// Draws the message box alone on a board-coloured canvas and compares its outline, fill and text
// with fixed positions for three layouts. The phase picks the message, and the message's length
// sets the box's width. The phases without a message must leave the board as it was.
TEST(MessageBox, HaltAndOverflowBoxesStandWhereTheTableSays) {
    struct Case {
        const char* name;
        Layout layout;
        uint32_t phase;
        const char* text;
        Rect box;
        int32_t text_y;
    };
    // A box is as wide as its text at 17 pixels a character plus 8 on each side: "// HALT" gives 7
    // * 17 + 16 = 135, and the 29 characters of the OVERFLOW message give 509.
    const Case cases[] = {
        {"32 halt", LAYOUT_32, PHASE_HALT, "// HALT", {264, 390, 135, 36}, 396},
        {"32 overflow", LAYOUT_32, PHASE_OVERFLOW, "OVERFLOW - N FOR NEW PROTOCOL", {77, 390, 509, 36}, 396},
        {"48 halt", LAYOUT_48, PHASE_HALT, "// HALT", {304, 430, 135, 36}, 436},
        {"48 overflow", LAYOUT_48, PHASE_OVERFLOW, "OVERFLOW - N FOR NEW PROTOCOL", {117, 430, 509, 36}, 436},
        {"64 halt", LAYOUT_64, PHASE_HALT, "// HALT", {296, 422, 135, 36}, 428},
        {"64 overflow", LAYOUT_64, PHASE_OVERFLOW, "OVERFLOW - N FOR NEW PROTOCOL", {109, 422, 509, 36}, 428},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(c.layout);
        canvas.fill(BOARD);
        canvas.app.game.phase = c.phase;
        draw_message_box(canvas.app);
        expect_outlined_box(canvas, "box", c.box, BOX_INK, PANEL, BOARD);
        // Inside the outline: the double-size text 8 pixels in, 6 rows of box above it and 14 below.
        const Rect inside = {c.box.x + 1, c.box.y + 1, c.box.w - 2, c.box.h - 2};
        expect_text(canvas, "message", inside, c.box.x + 8, c.text_y, c.text, 2, BOX_INK, PANEL);
    }
}

// These are the three phases in which play goes on.
TEST(MessageBox, OtherPhasesDrawNothing) {
    for (const uint32_t phase : {PHASE_ACTIVE, PHASE_PURGE, PHASE_SETTLE}) {
        SCOPED_TRACE(phase);
        Canvas canvas(LAYOUT_32);
        canvas.fill(BOARD);
        canvas.app.game.phase = phase;
        draw_message_box(canvas.app);
        expect_uniform(canvas, "board", {BOARD_X, BOARD_Y, 640, 640}, BOARD);
    }
}
