// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"

// Renders whole frames and checks what shows only when the parts are put together: the frame
// counter, the blend mode left behind, which element covers which, and that the App is otherwise
// untouched. Each case sets up the GameState of a new Canvas by hand, calls canvas.frame() and
// then reads back pixels or state. The phase and help_shown decide which boxes appear over the
// board.
TEST(RenderFrame, CountsTheFrameAndEndsInBlendModeNone) {
    struct Case {
        uint32_t before;
        uint32_t after;
    };
    // The last case pins the unsigned wrap from the largest count to 0.
    const Case cases[] = {{0, 1}, {1, 2}, {41, 42}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Canvas canvas(LAYOUT_32);
        canvas.app.game.phase = PHASE_ACTIVE;
        canvas.app.frame_count = c.before;
        canvas.frame();
        EXPECT_EQ(canvas.app.frame_count, c.after);
        // Starts as the wrong answer, so a query that failed to write it could not pass.
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetRenderDrawBlendMode(canvas.app.renderer, &mode);
        EXPECT_EQ(mode, SDL_BLENDMODE_NONE);
        // The scanlines used the count from before the raise.
        expect_pixel(canvas, "header band, row 0", 3, 0, PANEL);
        expect_pixel(canvas, "header band, row 1", 3, 1, PANEL);
    }
}

// Square piece at the middle of a 32 board: cells (16, 13) to (17, 14), pixels 272..311 by 404..443.
static void piece_in_the_middle(GameState& g, const uint32_t phase) {
    g.phase = phase;
    g.piece_kind = 1;
    g.piece_row = 16;
    g.piece_col = 13;
    // Faction 1 shows as AMBER in the normal palette, the colour the probes on the piece look for.
    g.piece_faction = 1;
}

// Each probe lies where two elements overlap, or just outside the overlap. The HALT box covers
// rows 390 to 425 and the piece rows 404 to 443, so row 420 shows the box and row 430 still shows
// the piece.
TEST(RenderFrame, LaterElementsCoverEarlierOnes) {
    struct Case {
        const char* name;
        void (*prepare)(GameState&);
        Probe probe;
    };
    const Case cases[] = {
        {"the piece covers a locked cell",
         [](GameState& g) {
             piece_in_the_middle(g, PHASE_ACTIVE);
             // The cell belongs to the other faction, so AMBER at the probe can come only from the
             // piece. Cells are stored row by row: row 16, column 13 of a 32 board is index 525.
             g.cells[16 * 32 + 13] = 2;
         },
         {"cell (16, 13)", 282, 414, AMBER}},
        {"a marked cell under a halted piece",
         [](GameState& g) {
             piece_in_the_middle(g, PHASE_HALT);
             g.cells[17 * 32 + 14] = 130;
         },
         {"cell (17, 14)", 302, 434, AMBER}},
        {"the HALT box covers the piece",
         [](GameState& g) { piece_in_the_middle(g, PHASE_HALT); },
         {"inside the box, below its text", 300, 420, PANEL}},
        {"the piece shows below the HALT box",
         [](GameState& g) { piece_in_the_middle(g, PHASE_HALT); },
         {"cell (17, 14) below the box", 300, 430, AMBER}},
        {"the help box covers the OVERFLOW box's outline",
         [](GameState& g) {
             // Both boxes are due in this state. The probe is the corner of the OVERFLOW outline,
             // so PANEL there means the help box was drawn later.
             g.phase = PHASE_OVERFLOW;
             g.help_shown = 1;
         },
         {"corner of the OVERFLOW box", 77, 390, PANEL}},
        {"the help box covers the board's cells",
         [](GameState& g) {
             g.phase = PHASE_SETTLE;
             g.help_shown = 1;
             g.cells[20 * 32 + 20] = 1;
         },
         {"cell (20, 20)", 422, 494, PANEL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(LAYOUT_32);
        c.prepare(canvas.app.game);
        canvas.frame();
        expect_pixel(canvas, c.probe.what, c.probe.x, c.probe.y, c.probe.want);
    }
}

// The last help line ends well above row 390, so the whole area has to be plain box fill with no
// trace of outline or message.
TEST(RenderFrame, HelpOverlayHidesTheWholeOverflowBox) {
    Canvas canvas(LAYOUT_32);
    canvas.app.game.phase = PHASE_OVERFLOW;
    canvas.app.game.help_shown = 1;
    canvas.frame();
    expect_uniform(canvas, "where the OVERFLOW box would be", {77, 390, 509, 36}, PANEL);
}

// Turns on the HALT box, the help box, the colour-blind palette and the lock tag together, so that
// many drawing paths run before the App is compared.
TEST(RenderFrame, WritesNothingButTheFrameCounter) {
    Canvas canvas(LAYOUT_64);
    GameState& g = canvas.app.game;
    g.phase = PHASE_HALT;
    g.phase_before_halt = PHASE_PURGE;
    g.help_shown = 1;
    g.colorblind = 1;
    g.vector_locked = 1;
    g.threat = 77;
    g.piece_kind = 6;
    g.piece_rot = 3;
    g.piece_row = 0;
    g.piece_col = 63;
    g.piece_faction = 2;
    g.cells[5] = 1;
    g.cells[64 * 64 - 1] = 130;
    canvas.app.frame_count = 9;
    // Byte copies, so padding compares equal too.
    std::vector<unsigned char> before(sizeof(App));
    std::memcpy(before.data(), &canvas.app, sizeof(App));
    canvas.frame();
    EXPECT_EQ(canvas.app.frame_count, 10u);
    // Puts back the one field that is meant to change, so any difference left in the bytes is an
    // unwanted write.
    canvas.app.frame_count = 9;
    EXPECT_EQ(std::memcmp(before.data(), &canvas.app, sizeof(App)), 0) << "render_frame wrote into the App";
}
