// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "canvas.h"

// Draws the key hint alone and checks that it starts at x 12 and follows the window's height: in
// the 32 layout, 764 pixels high, it stands at y 744.
TEST(KeyHint, StandsTwentyPixelsAboveTheWindowsBottomEdge) {
    struct Case {
        Layout layout;
        int32_t y;
    };
    const Case cases[] = {{LAYOUT_32, 744}, {LAYOUT_48, 824}, {LAYOUT_64, 808}, {LAYOUT_50, 804}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        Canvas canvas(c.layout);
        canvas.fill(BACKGROUND);
        draw_key_hint(canvas.app);
        expect_text_line(
            canvas, 12, c.y, "Arrows move/soft-drop  A/D strafe  SPC/Z rot  Enter hard  P pause", DIM_TEXT, BACKGROUND);
    }
}
