// SPDX-License-Identifier: MIT
#include "canvas.h"

#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "render/font.h"

// Renders a frame into an offscreen surface, reads its pixels back and reports differences as
// GoogleTest failures. A test builds a Canvas, changes app.game and calls frame(), which notes the
// parity of the rows that frame darkens. The checks then pass each wanted colour through seen()
// and compare it with at(), so expectations are written undarkened and belong after frame().
// Failures are non-fatal, and checks of whole regions go through RegionCheck to keep their reports
// short.
bool operator==(const Rgba a, const Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The casts make channels print as numbers; a uint8_t of 60 would otherwise come out as the
// character '<'.
std::ostream& operator<<(std::ostream& out, const Rgba c) {
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

void PrintTo(const Layout& layout, std::ostream* const out) { *out << layout.name; }

Rgba darkened(const Rgba c) {
    constexpr int KEEP = 255 - 40;
    // Multiplying first matters in integer arithmetic, as KEEP / 255 alone is 0. AMBER (230, 170,
    // 30) becomes (193, 143, 25).
    const auto part = [](const uint8_t v) { return static_cast<uint8_t>(v * KEEP / 255); };
    return {part(c.r), part(c.g), part(c.b), 255};
}

// A failed step records a failure and returns early, leaving its pointer null; fill(), at() and
// the destructor check for that.
Canvas::Canvas(const Layout& layout) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, layout.window_w, layout.window_h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_ == nullptr) {
        ADD_FAILURE() << "SDL_CreateRGBSurfaceWithFormat: " << SDL_GetError();
        return;
    }
    // The renderer draws straight into surface_ without owning it, so the surface must outlive it.
    app.renderer = SDL_CreateSoftwareRenderer(surface_);
    if (app.renderer == nullptr) {
        ADD_FAILURE() << "SDL_CreateSoftwareRenderer: " << SDL_GetError();
        return;
    }
    // The shell sets this once after creating its renderer; every frame relies on it.
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_NONE);
    app.game.size = layout.size;
    app.cell_px = layout.cell_px;
    app.board_px = layout.board_px;
    app.window_w = layout.window_w;
    app.window_h = layout.window_h;
    app.board_x = BOARD_X;
    app.board_y = BOARD_Y;
    // Starting from a colour the game never draws makes a pixel that the frame leaves untouched
    // show up as a mismatch.
    fill(JUNK);
}

Canvas::~Canvas() {
    // The renderer goes first because it still refers to the surface.
    if (app.renderer != nullptr) SDL_DestroyRenderer(app.renderer);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

void Canvas::fill(const Rgba c) {
    if (surface_ == nullptr) return;
    // Drawing commands still queued in the renderer would otherwise run later and land on top of
    // the fill.
    if (app.renderer != nullptr) SDL_RenderFlush(app.renderer);
    SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, c.r, c.g, c.b, c.a));
}

void Canvas::frame() {
    // Taken before the call, so a change to the count during rendering cannot affect it. A count
    // of 0 means even rows are darkened, 1 means odd rows.
    darkened_parity_ = static_cast<int32_t>(app.frame_count & 1u);
    render_frame(app);
}

Rgba Canvas::at(const int32_t x, const int32_t y) const {
    if (surface_ == nullptr || app.renderer == nullptr) return {0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) {
        ADD_FAILURE() << "probe (" << x << ", " << y << ") lies outside the " << surface_->w << "x" << surface_->h
                      << " window";
        return {0, 0, 0, 0};
    }
    // SDL may hold drawing commands in a queue; without the flush the surface could still show
    // older pixels.
    SDL_RenderFlush(app.renderer);
    // Rows are pitch bytes apart, which may be more than 4 * w.
    const auto* const row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    uint32_t pixel = 0;
    // Copying the four bytes avoids reading them through a pointer of another type.
    std::memcpy(&pixel, row + 4 * x, sizeof pixel);
    Rgba c{};
    SDL_GetRGBA(pixel, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

Rgba Canvas::seen(const Rgba c, const int32_t y) const {
    // The parity is -1 until the first frame(), and colours then pass unchanged. With parity 0,
    // row 84 is darkened and row 89 is not.
    if (darkened_parity_ < 0 || (y & 1) != darkened_parity_) return c;
    return darkened(c);
}

static std::string describe(const std::string_view what, const int32_t x, const int32_t y, const Rgba found,
                            const Rgba want) {
    std::ostringstream out;
    out << what << " at (" << x << ", " << y << "): found " << found << ", wanted " << want;
    return out.str();
}

void expect_pixel(const Canvas& canvas, const std::string_view what, const int32_t x, const int32_t y,
                  const Rgba want) {
    const Rgba expected = canvas.seen(want, y);
    const Rgba found = canvas.at(x, y);
    // The message gives the darkened colour as wanted, so it can differ from the constant named in
    // the test.
    if (!(found == expected)) ADD_FAILURE() << describe(what, x, y, found, expected);
}

void expect_pixels(const Canvas& canvas, const Probe* const probes, const size_t count) {
    for (size_t i = 0; i < count; ++i) expect_pixel(canvas, probes[i].what, probes[i].x, probes[i].y, probes[i].want);
}

// Reports the first few mismatches of a region and how many there were in all.
class RegionCheck {
public:
    RegionCheck(const Canvas& canvas, const std::string_view what) : canvas_(canvas), what_(what) {}
    ~RegionCheck() {
        // Up to four mismatches have each been reported already, so the total is added only from
        // the fifth on.
        if (mismatches_ > SHOWN) ADD_FAILURE() << what_ << ": " << mismatches_ << " pixels differ in all";
    }
    void check(const int32_t x, const int32_t y, const Rgba want) {
        const Rgba expected = canvas_.seen(want, y);
        const Rgba found = canvas_.at(x, y);
        if (found == expected) return;
        // Every mismatch is counted even when it is not shown: ten give four detailed reports and
        // then the total.
        if (++mismatches_ <= SHOWN) ADD_FAILURE() << describe(what_, x, y, found, expected);
    }

private:
    static constexpr int SHOWN = 4;
    const Canvas& canvas_;
    // Only a view, so the caller's text must live as long as this object.
    std::string_view what_;
    int mismatches_ = 0;
};

void expect_uniform(const Canvas& canvas, const std::string_view what, const Rect area, const Rgba want) {
    RegionCheck region(canvas, what);
    for (int32_t y = area.y; y < area.y + area.h; ++y) {
        for (int32_t x = area.x; x < area.x + area.w; ++x) region.check(x, y, want);
    }
}

static bool text_ink_at(const int32_t px, const int32_t py, const int32_t x, const int32_t y, const char* const text,
                        const int32_t scale) {
    // A glyph is 8 * scale pixels wide, so scale 2 leaves one blank column between its 16-pixel
    // glyphs.
    const int32_t advance = scale == 1 ? 8 : 17;
    // Points left of the text must be ruled out before the division, which rounds toward zero and
    // would put -3 in glyph 0.
    if (px < x || py < y || py >= y + 8 * scale) return false;
    const size_t i = static_cast<size_t>((px - x) / advance);
    if (i >= std::strlen(text)) return false;
    const int32_t in_glyph = (px - x) - static_cast<int32_t>(i) * advance;
    // This is the blank column: at scale 2, 33 pixels in is glyph 1 with in_glyph 16, so no ink.
    if (in_glyph >= 8 * scale) return false;
    const uint8_t c = static_cast<uint8_t>(text[i]);
    EXPECT_TRUE(c >= 32 && c <= 126) << "the picture of a text knows printable characters only";
    const uint8_t row = FontGlyphs[c][(py - y) / scale];
    // Bit 0 is the glyph's leftmost column. At scale 2, in_glyph 2 and 3 both read bit 1.
    return (row >> (in_glyph / scale)) & 1u;
}

void expect_text(const Canvas& canvas, const std::string_view what, const Rect area, const int32_t x, const int32_t y,
                 const char* const text, const int32_t scale, const Rgba ink, const Rgba paper) {
    RegionCheck region(canvas, what);
    for (int32_t py = area.y; py < area.y + area.h; ++py) {
        for (int32_t px = area.x; px < area.x + area.w; ++px) {
            region.check(px, py, text_ink_at(px, py, x, y, text, scale) ? ink : paper);
        }
    }
}

void expect_text_line(const Canvas& canvas, const int32_t x, const int32_t y, const char* const text, const Rgba ink,
                      const Rgba paper) {
    const int32_t width = 8 * static_cast<int32_t>(std::strlen(text));
    const std::string what = std::string("text \"") + text + "\"";
    // For "AB" the region is 18 by 10: two 8-pixel advances and 8 rows, plus the border.
    expect_text(canvas, what, {x - 1, y - 1, width + 2, 10}, x, y, text, 1, ink, paper);
}

void expect_outlined_box(const Canvas& canvas, const std::string_view what, const Rect box, const Rgba ink,
                         const Rgba fill, const Rgba outside) {
    RegionCheck region(canvas, what);
    // A positive grow lies outside the box, a negative one inside. For x = 20 and w = 10, ring 0
    // spans 20 to 29 and ring 1 spans 19 to 30. The sides leave out the top and bottom rows, which
    // already cover the corners.
    const auto ring = [&](const int32_t grow, const Rgba want) {
        const int32_t left = box.x - grow;
        const int32_t top = box.y - grow;
        const int32_t right = box.x + box.w - 1 + grow;
        const int32_t bottom = box.y + box.h - 1 + grow;
        for (int32_t x = left; x <= right; ++x) {
            region.check(x, top, want);
            region.check(x, bottom, want);
        }
        for (int32_t y = top + 1; y < bottom; ++y) {
            region.check(left, y, want);
            region.check(right, y, want);
        }
    };
    ring(1, outside);
    ring(0, ink);
    ring(-1, fill);
}

void expect_cells(const Canvas& canvas, const int32_t top, const int32_t left, const std::string_view picture) {
    // With 11-pixel cells this is 5, just past the dot's last offset, 4.
    const int32_t half = canvas.app.cell_px / 2;
    int32_t row = top;
    size_t start = 0;
    while (start < picture.size()) {
        size_t end = picture.find('\n', start);
        if (end == std::string_view::npos) end = picture.size();
        std::string_view line = picture.substr(start, end - start);
        // After a last line without a newline this passes size() and ends the loop.
        start = end + 1;
        const size_t first = line.find_first_not_of(' ');
        // Blank lines do not advance row, so a raw string may open with a newline without shifting
        // the picture.
        if (first == std::string_view::npos) continue;
        line = line.substr(first, line.find_last_not_of(' ') - first + 1);
        for (size_t i = 0; i < line.size(); ++i) {
            const int32_t col = left + static_cast<int32_t>(i);
            Rgba want{};
            switch (line[i]) {
            case '.': want = BOARD; break;
            case 'A': want = AMBER; break;
            case 'G': want = GREEN; break;
            case 'B': want = BLUE; break;
            case 'O': want = ORANGE; break;
            case '*': want = FLASH; break;
            // This continues the loop over marks, skipping just the probe; later marks keep their
            // columns because col comes from i.
            default: ADD_FAILURE() << "unknown cell mark '" << line[i] << "' in picture"; continue;
            }
            std::ostringstream what;
            what << "cell (" << row << ", " << col << ") '" << line[i] << "'";
            expect_pixel(canvas, what.str(), canvas.cell_x(col) + half, canvas.cell_y(row) + half, want);
        }
        ++row;
    }
}
