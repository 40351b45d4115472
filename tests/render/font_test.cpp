// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "render/font.h"

// Glyphs as pictures, row 0 on top, '#' a set pixel.
constexpr std::string_view PICTURE_A = R"(
    ..##....
    .####...
    ##..##..
    ##..##..
    ######..
    ##..##..
    ##..##..
    ........)";

// Row 5 is all dots and parts the hook from its dot. A blank row has to be spelled out in dots,
// because picture_rows drops lines that hold nothing but spaces.
constexpr std::string_view PICTURE_QUESTION = R"(
    .####...
    ##..##..
    ....##..
    ...##...
    ..##....
    ........
    ..##....
    ........)";

// The two empty rows on top and the two descender rows below make a shift by one row show up at
// either end of the glyph.
constexpr std::string_view PICTURE_G = R"(
    ........
    ........
    .###.##.
    ##..##..
    ##..##..
    .#####..
    ....##..
    #####...)";

// Splits a picture into its lines, strips the leading indent and skips blank lines, so the
// literals may be indented freely. The returned views point into the picture's own characters, so
// that storage must outlive them; the constexpr pictures here do.
static std::vector<std::string_view> picture_rows(const std::string_view picture) {
    std::vector<std::string_view> rows;
    size_t start = 0;
    while (start < picture.size()) {
        size_t end = picture.find('\n', start);
        // The last row is followed by the end of the literal and not by a newline, so it runs to
        // the end of the text.
        if (end == std::string_view::npos) end = picture.size();
        const std::string_view line = picture.substr(start, end - start);
        // Steps over the newline. After the last row this gives size + 1, which ends the loop.
        start = end + 1;
        // The raw literal begins with a newline, so its first line is empty. It has no non-space
        // character and is left out, which makes the first real row index 0. Trailing characters
        // are kept and would show as a wrong row length.
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string_view::npos) rows.push_back(line.substr(first));
    }
    return rows;
}

// Checks the glyph box at (x, y), each picture pixel a scale x scale square.
static void expect_glyph_picture(const Canvas& canvas, const std::string_view what, const int32_t x, const int32_t y,
                                 const int32_t scale, const std::string_view picture, const Rgba ink,
                                 const Rgba paper) {
    // ASSERT leaves this helper but not the test that called it, so later checks in the test still
    // run.
    const std::vector<std::string_view> rows = picture_rows(picture);
    ASSERT_EQ(rows.size(), 8u) << what;
    for (int32_t r = 0; r < 8; ++r) {
        // Keeps rows[r][b] in bounds, since string_view's operator[] does not check its index.
        ASSERT_EQ(rows[r].size(), 8u) << what << " row " << r;
        for (int32_t b = 0; b < 8; ++b) {
            // Dots are checked as strictly as set pixels, so stray ink anywhere in the glyph box
            // fails too.
            const Rgba want = rows[r][b] == '#' ? ink : paper;
            for (int32_t dy = 0; dy < scale; ++dy) {
                for (int32_t dx = 0; dx < scale; ++dx) {
                    // Names the glyph's own row and column, not the scaled pixel, so a failure can
                    // be looked up in the picture at either size.
                    const std::string name =
                        std::string(what) + " row " + std::to_string(r) + " col " + std::to_string(b);
                    // At scale 2 with x 100 and y 60, row 0, column 2 of the A covers pixels 104
                    // and 105 on rows 60 and 61.
                    expect_pixel(canvas, name, x + b * scale + dx, y + r * scale + dy, want);
                }
            }
        }
    }
}

// Packs one picture row into a byte with the leftmost character as bit 0. The top row of the A,
// "..##....", sets bits 2 and 3: 4 + 8 = 0x0C. The row must have at least eight characters.
static uint8_t row_byte(const std::string_view picture_row) {
    uint8_t byte = 0;
    for (int b = 0; b < 8; ++b) {
        if (picture_row[b] == '#') byte |= static_cast<uint8_t>(1u << b);
    }
    return byte;
}

// Compares the table with literal bytes first, then with the pictures. The second step ties the
// two together: the drawing tests compare pixels with pictures, so a picture that disagreed with
// the table would make them fail for the wrong reason.
TEST(GlyphTable, CheckRowsMatchThePublishedFont) {
    struct Case {
        const char* name;
        uint8_t code;
        uint8_t rows[8];
    };
    const Case cases[] = {
        {"space", 32, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"slash", 47, {0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x01, 0x00}},
        {"zero", 48, {0x3E, 0x63, 0x73, 0x7B, 0x6F, 0x67, 0x3E, 0x00}},
        {"question mark", 63, {0x1E, 0x33, 0x30, 0x18, 0x0C, 0x00, 0x0C, 0x00}},
        {"A", 65, {0x0C, 0x1E, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x00}},
        {"g", 103, {0x00, 0x00, 0x6E, 0x33, 0x33, 0x3E, 0x30, 0x1F}},
        {"tilde", 126, {0x6E, 0x3B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(FontGlyphs[c.code][r], c.rows[r]) << c.name << " row " << r;
        }
    }
    // The pictures used below say the same as the bytes, bit 0 on the left.
    const std::vector<std::string_view> a = picture_rows(PICTURE_A);
    const std::vector<std::string_view> g = picture_rows(PICTURE_G);
    const std::vector<std::string_view> q = picture_rows(PICTURE_QUESTION);
    // Indexing the rows directly relies on each picture yielding eight of them.
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(row_byte(a[r]), FontGlyphs['A'][r]) << "picture of A, row " << r;
        EXPECT_EQ(row_byte(g[r]), FontGlyphs['g'][r]) << "picture of g, row " << r;
        EXPECT_EQ(row_byte(q[r]), FontGlyphs['?'][r]) << "picture of ?, row " << r;
    }
}

// Covers codes 0 to 31 and 127, which glyph_for is expected to replace with the question mark.
TEST(GlyphTable, ControlCodesAndDeleteAreBlank) {
    for (int code = 0; code < 128; ++code) {
        if (code >= 32 && code <= 126) continue;
        for (int r = 0; r < 8; ++r) EXPECT_EQ(FontGlyphs[code][r], 0) << "code " << code << " row " << r;
    }
}

// A table read with the wrong bit order or shifted by a row breaks these at once.
TEST(GlyphTable, OnlyAFewGlyphsReachTheRightColumnOrTheBottomRow) {
    // These glyphs fill their last column, so at an advance of eight pixels nothing parts them
    // from the next character's box.
    const std::string_view right_column = "*_";
    const std::string_view bottom_row = ",;_gjpqy";
    for (int code = 32; code <= 126; ++code) {
        // ORs the eight rows together, so a bit is set if any row uses that column. For g this
        // gives 0x7F: bit 7 is clear, and the right column counts as unused.
        uint8_t columns = 0;
        for (int r = 0; r < 8; ++r) columns |= FontGlyphs[code][r];
        const bool uses_right = (columns & 0x80) != 0;
        const bool uses_bottom = FontGlyphs[code][7] != 0;
        const char c = static_cast<char>(code);
        // The comparison works both ways: a listed character must reach the edge and an unlisted
        // one must not. The g has 0x1F in row 7, so it has to be in bottom_row and absent from
        // right_column.
        EXPECT_EQ(uses_right, right_column.find(c) != std::string_view::npos) << "right column of '" << c << "'";
        EXPECT_EQ(uses_bottom, bottom_row.find(c) != std::string_view::npos) << "bottom row of '" << c << "'";
    }
}

// The cases sit on both sides of each boundary: 31 and 32, 126 and 127, 127 and 128, plus the ends
// of the byte range.
TEST(GlyphFor, PrintableBytesGetTheirOwnGlyphAndAllOthersTheQuestionMark) {
    struct Case {
        const char* name;
        // Held as int so that 128 and above can be written as they are; the cast at the call turns
        // them into the byte that is looked up.
        int byte;
        int glyph;
    };
    const Case cases[] = {
        {"zero byte", 0, '?'},
        {"control byte", 1, '?'},
        {"last control byte", 31, '?'},
        {"space", 32, ' '},
        {"letter", 'A', 'A'},
        {"last printable", 126, 126},
        {"delete", 127, '?'},
        {"first high byte", 128, '?'},
        {"UTF-8 lead byte", 0xC3, '?'},
        {"last byte", 255, '?'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_for(static_cast<uint8_t>(c.byte)), FontGlyphs[c.glyph]) << c.name;
    }
}

// GoogleTest builds a new fixture for each test, so each starts on a board-coloured canvas of its
// own. A test that draws several cases in a loop has to refill it itself.
class TextTest : public ::testing::Test {
protected:
    TextTest() : canvas(LAYOUT_32) { canvas.fill(BOARD); }
    Canvas canvas;
};

// The top row of the A sets columns 2 and 3, so with x 12 its pixels are 14 and 15. The probes
// state this in plain numbers, apart from the arithmetic in expect_glyph_picture.
TEST_F(TextTest, ATwelveEightSetsItsTopRowAtFourteenAndFifteen) {
    draw_text(canvas.app.renderer, 12, 8, "A", TEXT);
    expect_glyph_picture(canvas, "A", 12, 8, 1, PICTURE_A, TEXT, BOARD);
    const Probe probes[] = {
        {"top of the A, left", 14, 8, TEXT},
        {"top of the A, right", 15, 8, TEXT},
        {"left of the top", 13, 8, BOARD},
        {"right of the top", 16, 8, BOARD},
    };
    expect_pixels(canvas, probes);
    // Row 15 is 8 + 7, the last of the glyph box. Both strips run from x 8 to 23, four pixels past
    // the box on either side.
    expect_uniform(canvas, "row 15, the A's empty bottom row", {8, 15, 16, 1}, BOARD);
    expect_uniform(canvas, "row 16, below the glyph", {8, 16, 16, 1}, BOARD);
}

TEST_F(TextTest, GDrawsItsDescenderOnTheGlyphsBottomRow) {
    draw_text(canvas.app.renderer, 40, 30, "g", TEXT);
    expect_glyph_picture(canvas, "g", 40, 30, 1, PICTURE_G, TEXT, BOARD);
    // Row 37 is 30 + 7, and 0x1F sets columns 0 to 4, which are pixels 40 to 44.
    expect_uniform(canvas, "descender, 1F", {40, 37, 5, 1}, TEXT);
}

// A plain char may be signed, so 80 and FF check that such bytes are looked up as 128 and 255 and
// not as negative numbers. Byte 0 has no case here because it ends the string.
TEST_F(TextTest, BytesOutsidePrintableAsciiDrawTheQuestionMark) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"control byte 01", "\x01"},
        {"control byte 1F", "\x1f"},
        {"delete 7F", "\x7f"},
        {"high byte 80", "\x80"},
        {"high byte FF", "\xff"},
    };
    for (const Case& c : cases) {
        // Wipes the previous case. Without it, a byte that drew nothing would pass on the question
        // mark left from before.
        canvas.fill(BOARD);
        draw_text(canvas.app.renderer, 20, 20, c.text, TEXT);
        expect_glyph_picture(canvas, c.name, 20, 20, 1, PICTURE_QUESTION, TEXT, BOARD);
    }
}

// Text is drawn byte by byte without decoding UTF-8. C3 and A9 both lie above 126, so each gives a
// question mark, the second at 20 + 8 = 28.
TEST_F(TextTest, TwoByteUtf8CharacterDrawsTwoQuestionMarks) {
    draw_text(canvas.app.renderer, 20, 20, "\xc3\xa9", TEXT);  // e with acute accent
    expect_glyph_picture(canvas, "first byte", 20, 20, 1, PICTURE_QUESTION, TEXT, BOARD);
    expect_glyph_picture(canvas, "second byte", 28, 20, 1, PICTURE_QUESTION, TEXT, BOARD);
}

// The three characters start at 30, 38 and 46, and the text ends before 54. The space still takes
// its eight pixels.
TEST_F(TextTest, CharactersAdvanceEightPixelsAndASpaceDrawsNothing) {
    draw_text(canvas.app.renderer, 30, 50, "A A", TEXT);
    expect_glyph_picture(canvas, "first A", 30, 50, 1, PICTURE_A, TEXT, BOARD);
    expect_uniform(canvas, "space", {38, 50, 8, 8}, BOARD);
    expect_glyph_picture(canvas, "second A", 46, 50, 1, PICTURE_A, TEXT, BOARD);
    expect_uniform(canvas, "after the text", {54, 49, 10, 10}, BOARD);
}

// A doubled glyph is 16 pixels wide and one more column follows it, so the second A starts at 100
// + 17 = 117 and the text ends before 133.
TEST_F(TextTest, DoubleSizeDrawsTwoByTwoSquaresAndAdvancesSeventeen) {
    draw_text_2x(canvas.app.renderer, 100, 60, "AA", BOX_INK);
    expect_glyph_picture(canvas, "first A", 100, 60, 2, PICTURE_A, BOX_INK, BOARD);
    expect_uniform(canvas, "column 16, the gap of the advance", {116, 60, 1, 16}, BOARD);
    expect_glyph_picture(canvas, "second A", 117, 60, 2, PICTURE_A, BOX_INK, BOARD);
    expect_uniform(canvas, "after the text", {133, 58, 6, 20}, BOARD);
}

// Seven characters at 17 pixels make 119, columns 272 to 390. The last of them, 272 + 118 = 390,
// is the gap after the T and stays empty.
TEST_F(TextTest, DoubleSizeHaltSpansOneHundredNineteenPixelsWithTheLastEmpty) {
    draw_text_2x(canvas.app.renderer, 272, 396, "// HALT", BOX_INK);
    // The area checked is the text's 119 by 16 pixels with a margin of two on each side, hence 123
    // by 20.
    expect_text(canvas, "// HALT", {270, 394, 123, 20}, 272, 396, "// HALT", 2, BOX_INK, BOARD);
    expect_uniform(canvas, "last column of the advance", {272 + 118, 396, 1, 16}, BOARD);
    // The T's bar reaches the last pixel column its glyph may use.
    expect_pixel(canvas, "right end of the T's bar", 272 + 6 * 17 + 11, 396, BOX_INK);
}

TEST_F(TextTest, EmptyTextDrawsNothingAndLeavesTheDrawColourAlone) {
    using DrawFn = void (*)(SDL_Renderer*, int32_t, int32_t, const char*, Rgba);
    struct Case {
        const char* name;
        DrawFn draw;
    };
    const Case cases[] = {{"single size", draw_text}, {"double size", draw_text_2x}};
    for (const Case& c : cases) {
        // Four different values, so a changed or swapped channel shows. The colour has to be set
        // before the draw call and read back straight after it.
        SDL_SetRenderDrawColor(canvas.app.renderer, 11, 22, 33, 44);
        c.draw(canvas.app.renderer, 20, 20, "", TEXT);
        Rgba colour{};
        SDL_GetRenderDrawColor(canvas.app.renderer, &colour.r, &colour.g, &colour.b, &colour.a);
        EXPECT_EQ(colour, (Rgba{11, 22, 33, 44})) << c.name;
        // Starts four pixels above and to the left of the text position and is large enough for a
        // double-size glyph.
        expect_uniform(canvas, c.name, {16, 16, 40, 24}, BOARD);
    }
}
