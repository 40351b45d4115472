// SPDX-License-Identifier: MIT
#include <string>

#include <gtest/gtest.h>

#include "canvas.h"

// Draws the header alone on a background-coloured canvas and checks its band, rule, readouts and
// tags at exact pixel positions. HeaderCase carries what depends on the window's width, and the
// parameterised test runs it over four layouts. The other tests hold the layout fixed and vary the
// toggles, the faction and palette, or the numbers. The readouts start at fixed columns from the
// left, while the tags are placed from the right edge.
struct HeaderCase {
    Layout layout;
    const char* size_tag;
    // The tag positions are the window width less a margin of 12 and 8 pixels per character. The
    // 32 layout is 664 wide, so "32x32" starts at 664 - 12 - 40 = 612, LOCK at 620 and CB at 636.
    int32_t size_tag_x;
    int32_t lock_x;
    int32_t cb_x;
};

// GoogleTest finds this by argument-dependent lookup and prints the layout's name in place of the
// struct's raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* const out) { *out << c.layout.name; }

class Header : public ::testing::TestWithParam<HeaderCase> {};

// The generated names become part of the test names, so each layout's name must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, Header,
                         ::testing::Values(HeaderCase{LAYOUT_32, "32x32", 612, 620, 636},
                                           HeaderCase{LAYOUT_48, "48x48", 692, 700, 716},
                                           HeaderCase{LAYOUT_64, "64x64", 676, 684, 700},
                                           HeaderCase{LAYOUT_50, "50x50", 672, 680, 696}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.layout.name; });

TEST_P(Header, DrawsBandRuleReadoutsAndRightAlignedTags) {
    const HeaderCase& c = GetParam();
    Canvas canvas(c.layout);
    // Gives the rows below the band a known colour, so a band or rule that is too tall shows up on
    // rows 72 and 73.
    canvas.fill(BACKGROUND);
    GameState& g = canvas.app.game;
    g.threat = 1234;
    g.purges = 56;
    g.vector = VECTOR_EAST;
    // Together with the colour-blind palette below, faction 2 reads ORANGE; in the normal palette
    // it would be GREEN.
    g.piece_faction = 2;
    g.colorblind = 1;
    g.vector_locked = 1;
    draw_header(canvas.app);

    const int32_t w = c.layout.window_w;
    expect_uniform(canvas, "band above the title", {0, 0, w, 8}, PANEL);
    // Readouts at y 40 are eight rows high and end at row 47. This strip covers rows 49 to 70, up
    // to the rule on row 71.
    expect_uniform(canvas, "band below the readouts", {0, 49, w, 22}, PANEL);
    expect_uniform(canvas, "rule on the band's last row", {0, 71, w, 1}, RULE);
    expect_uniform(canvas, "below the band", {0, 72, w, 2}, BACKGROUND);

    expect_text_line(canvas, 12, 8, "QUARANTILE", TITLE, PANEL);
    expect_text_line(canvas, 12, 22, "STATUS: CONDITIONING ACTIVE", DIM_TEXT, PANEL);
    // The next readout starts at 122, so 13 characters fit here: "THREAT " and six digits end
    // before pixel 116.
    expect_text_line(canvas, 12, 40, "THREAT 1234", TEXT, PANEL);
    expect_text_line(canvas, 122, 40, "PURGES 56", TEXT, PANEL);
    expect_text_line(canvas, 232, 40, "VECTOR EAST", TEXT, PANEL);
    expect_text_line(canvas, 352, 40, "FACTION ORANGE", ORANGE, PANEL);
    expect_text_line(canvas, c.lock_x, 8, "LOCK", LOCK_TAG, PANEL);
    expect_text_line(canvas, c.cb_x, 22, "CB", CB_TAG, PANEL);
    expect_text_line(canvas, c.size_tag_x, 40, c.size_tag, DIM_TEXT, PANEL);
    // All three tags end 12 pixels short of the right edge.
    expect_uniform(canvas, "right margin of the tags", {w - 12, 8, 12, 40}, PANEL);
}

// Goes through all four settings of the two toggles, so a tag tied to the wrong flag, or one that
// moves when the other is hidden, fails.
TEST(HeaderToggles, LockAndCbTagsShowOnTheirOwnRowsOnlyWhileSet) {
    struct Case {
        const char* name;
        bool lock;
        bool cb;
    };
    const Case cases[] = {
        {"both off", false, false},
        {"lock only", true, false},
        {"cb only", false, true},
        {"both on", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(LAYOUT_48);
        canvas.fill(BACKGROUND);
        canvas.app.game.vector_locked = c.lock;
        canvas.app.game.colorblind = c.cb;
        canvas.app.game.piece_faction = 1;
        draw_header(canvas.app);
        if (c.lock) {
            expect_text_line(canvas, 700, 8, "LOCK", LOCK_TAG, PANEL);
        } else {
            // The tag's place, 32 by 8 pixels, with one pixel added on each side.
            expect_uniform(canvas, "no LOCK tag", {699, 7, 34, 10}, PANEL);
        }
        if (c.cb) {
            expect_text_line(canvas, 716, 22, "CB", CB_TAG, PANEL);
        } else {
            expect_uniform(canvas, "no CB tag", {715, 21, 18, 10}, PANEL);
        }
        // The size tag does not depend on either toggle.
        expect_text_line(canvas, 692, 40, "48x48", DIM_TEXT, PANEL);
    }
}

// The four cases are both factions in both palettes. Name and colour are checked together, since
// they have to change together.
TEST(HeaderFaction, ReadoutNamesAndColoursTheFactionInEitherPalette) {
    struct Case {
        const char* text;
        bool colorblind;
        int32_t faction;
        Rgba colour;
    };
    const Case cases[] = {
        {"FACTION AMBER", false, 1, AMBER},
        {"FACTION GREEN", false, 2, GREEN},
        {"FACTION BLUE", true, 1, BLUE},
        {"FACTION ORANGE", true, 2, ORANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(LAYOUT_64);
        canvas.app.game.colorblind = c.colorblind;
        canvas.app.game.piece_faction = c.faction;
        canvas.app.game.phase = PHASE_OVERFLOW;  // the readout does not depend on the phase
        draw_header(canvas.app);
        expect_text_line(canvas, 352, 40, c.text, c.colour, PANEL);
    }
}

// "THREAT 0" is 64 pixels wide and "THREAT 987" is 80, yet PURGES stays at 122: no readout is
// placed after the end of the one before it. The cases use north, south and west; east is covered
// by the layout test above.
TEST(HeaderReadouts, StandAtFixedPositionsWhateverTheNumbers) {
    struct Case {
        const char* name;
        int32_t threat, purges, vector;
        const char* threat_text;
        const char* purges_text;
        const char* vector_text;
    };
    const Case cases[] = {
        {"new game", 0, 0, VECTOR_NORTH, "THREAT 0", "PURGES 0", "VECTOR NORTH"},
        {"later", 987, 42, VECTOR_SOUTH, "THREAT 987", "PURGES 42", "VECTOR SOUTH"},
        {"west", 7, 1, VECTOR_WEST, "THREAT 7", "PURGES 1", "VECTOR WEST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(LAYOUT_32);
        GameState& g = canvas.app.game;
        g.threat = c.threat;
        g.purges = c.purges;
        g.vector = c.vector;
        g.piece_faction = 1;
        draw_header(canvas.app);
        expect_text_line(canvas, 12, 40, c.threat_text, TEXT, PANEL);
        expect_text_line(canvas, 122, 40, c.purges_text, TEXT, PANEL);
        expect_text_line(canvas, 232, 40, c.vector_text, TEXT, PANEL);
    }
}
