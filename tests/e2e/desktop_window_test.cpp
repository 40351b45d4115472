// SPDX-License-Identifier: MIT
// The real game as a native Wayland client of GNOME Shell and of KWin, on the screens
// and scales players' laptops have: every board's whole decorated window stays on the
// screen and below the top bar, the frame fills the window, and the header's title scaled
// with it stays as legible as the 1:1 title scaled by area.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "desktop_session.h"
#include "frame_colours.h"

static std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;

const milliseconds WINDOW_DEADLINE(20000);
const milliseconds CHANGE_DEADLINE(20000);

// Where the frame is scaled smoothly, a one-pixel line reaches the shot blended with what lies
// beside it. Scaled by s < 1, it keeps at least 1 - 1/2s of its colour in its nearest pixel: 3/8
// at the smallest scale here (0.8, the 48 board on 1366 x 768), so over a third of the way from
// the window's background to the frame's colour, more than the grid line inside the frame
// comes (a quarter) or the board's background (an eighth). A scanline over the line takes a
// sixth of that, which the shots taken one after the other get clear of.
constexpr double LINE_SHARE = 0.3;

// Mapped to its nearest pixels, a glyph scaled by 0.8 to 1.25 loses or doubles whole rows and
// columns of its strokes: the title then differs from the 1:1 title scaled by area by 0.27 to
// 0.46 of its ink on these desktops. Filtered, it differs by 0.03 to 0.15, the filter's own
// blur (two taps, not the area) and the scanlines' moiré. The threshold lies between the two.
constexpr double TITLE_ERROR = 0.2;
constexpr int32_t TITLE_SHOTS = 4;

struct Layout {
    const char* name;
    bool has_key;
    Key key;
    int32_t window_w;
    int32_t window_h;
    int32_t board_px;
};

const Layout LAYOUTS[] = {
    {"32, the first game", false, KEY_1, 664, 764, 640},
    {"48, after key 2", true, KEY_2, 744, 844, 720},
    {"64, after key 3", true, KEY_3, 728, 828, 704},
    {"32, after key 1", true, KEY_1, 664, 764, 640},
};

using Case = DesktopCase;

const Case CASES[] = {
    {"Gnome1366x768Scale1", {GNOME, 1366, 768, 1}},
    {"Gnome1920x1080Scale1_5", {GNOME, 1920, 1080, 1.5}},
    {"Gnome1920x1080Scale2", {GNOME, 1920, 1080, 2}},
    {"Kwin1366x768Scale1", {KWIN, 1366, 768, 1}},
    {"Kwin1920x1080Scale1_5", {KWIN, 1920, 1080, 1.5}},
    {"Kwin1920x1080Scale2", {KWIN, 1920, 1080, 2}},
};

struct Probe {
    std::string what;
    int32_t x;
    int32_t y;
    Rgb colour;
    bool line;  // one pixel wide, between colours of its own; else inside a plain area
};

// In the layout's window coordinates. The frame's corners are pure frame colour except the
// bottom-right one, which the last grid lines cover; the board's corners stay empty while the
// first piece falls from the middle.
std::vector<Probe> frame_probes(const Layout& l) {
    const int32_t right = BOARD_X + l.board_px;
    const int32_t bottom = BOARD_Y + l.board_px;
    const int32_t middle = BOARD_Y + l.board_px / 2;
    return {
        {"frame, top-left corner", BOARD_X - 1, BOARD_Y - 1, BOARD_FRAME, true},
        {"frame, top-right corner", right, BOARD_Y - 1, BOARD_FRAME, true},
        {"frame, bottom-left corner", BOARD_X - 1, bottom, BOARD_FRAME, true},
        {"frame, left edge", BOARD_X - 1, middle, BOARD_FRAME, true},
        {"board, inside the top-left corner", BOARD_X + 3, BOARD_Y + 3, BOARD_BACKGROUND, false},
        {"board, inside the bottom-right corner", right - 3, bottom - 3, BOARD_BACKGROUND, false},
        {"window, left of the board", BOARD_X - 6, middle, BACKGROUND, false},
        {"window, right of the board", l.window_w - 5, middle, BACKGROUND, false},
    };
}

// Where the layout lands in the shot, in output pixels: the largest scale that fits the
// window's content, centred in it.
struct Placement {
    double x0;
    double y0;
    double s;
};

Placement placement(const Rect& content, double scale, const Layout& l) {
    const double out_w = content.width * scale;
    const double out_h = content.height * scale;
    const double s = std::min(out_w / l.window_w, out_h / l.window_h);
    return {content.x * scale + (out_w - l.window_w * s) / 2, content.y * scale + (out_h - l.window_h * s) / 2, s};
}

// Every probe at the middle of its pixel once placed.
std::vector<Probe> shot_points(const Rect& content, double scale, const Layout& l) {
    const Placement at = placement(content, scale, l);
    std::vector<Probe> points;
    for (const Probe& p : frame_probes(l)) {
        points.push_back(
            {p.what, int32_t(at.x0 + (p.x + 0.5) * at.s), int32_t(at.y0 + (p.y + 0.5) * at.s), p.colour, p.line});
    }
    return points;
}

// The header's title, as legible scaled as the 1:1 title scaled down by area: its ink (how
// far each pixel has come from the header band toward the title's colour) is compared over
// the title and a margin around it, inside a reference crop large enough for the offsets tried.
struct Area {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};
constexpr Area TITLE_AREA = {8, 4, 88, 16};       // "QUARANTILE" lies in 12..91 x 8..15
constexpr Area REFERENCE_AREA = {2, 0, 100, 22};  // above the status line, which starts at 22

// The reference: a 1:1 crop of the title in each scanline phase.
struct TitleInk {
    std::vector<double> ink[2];
    bool taken[2] = {false, false};
};

double ink_of(Rgb c) { return share_toward(c, PANEL, TITLE); }

// The mean of the reference over a rectangle in layout pixels, each pixel weighted by the part
// of it that the rectangle covers, as an area-resampling downscale does.
double area_mean(const std::vector<double>& ink, double u0, double u1, double v0, double v1) {
    double sum = 0;
    double weight = 0;
    for (int32_t v = int32_t(std::floor(v0)); v < int32_t(std::ceil(v1)); ++v) {
        const double wy = std::min(v1, v + 1.0) - std::max(v0, double(v));
        for (int32_t u = int32_t(std::floor(u0)); u < int32_t(std::ceil(u1)); ++u) {
            const double wx = std::min(u1, u + 1.0) - std::max(u0, double(u));
            const int32_t rx = u - REFERENCE_AREA.x;
            const int32_t ry = v - REFERENCE_AREA.y;
            sum += wx * wy * ink[size_t(ry) * REFERENCE_AREA.w + rx];
            weight += wx * wy;
        }
    }
    return sum / weight;
}

struct Legibility {
    double error = 1e9;  // mean ink difference over the title's area, as a share of the reference's mean ink
    double dx = 0;
    double dy = 0;
    int32_t pixels = 0;
};

// The reference resampled onto the shot's pixels over the title's area, shifted by up to one
// output pixel either way in quarter steps, as the compositor's placement may round; the best.
Legibility compare_title(const Shot& shot, const Placement& at, const std::vector<double>& reference) {
    Legibility best;
    const int32_t x_first = int32_t(std::ceil(at.x0 + TITLE_AREA.x * at.s));
    const int32_t x_end = int32_t(std::floor(at.x0 + (TITLE_AREA.x + TITLE_AREA.w) * at.s));
    const int32_t y_first = int32_t(std::ceil(at.y0 + TITLE_AREA.y * at.s));
    const int32_t y_end = int32_t(std::floor(at.y0 + (TITLE_AREA.y + TITLE_AREA.h) * at.s));
    if (x_first < 0 || y_first < 0 || x_end > shot.width || y_end > shot.height) return best;
    // Shifted by an output pixel, the area read must stay inside the reference.
    const double reach = 1 / at.s;
    if (TITLE_AREA.x - reach < REFERENCE_AREA.x || TITLE_AREA.y - reach < REFERENCE_AREA.y ||
        TITLE_AREA.x + TITLE_AREA.w + reach > REFERENCE_AREA.x + REFERENCE_AREA.w ||
        TITLE_AREA.y + TITLE_AREA.h + reach > REFERENCE_AREA.y + REFERENCE_AREA.h)
        return best;
    for (double dy = -1; dy <= 1; dy += 0.25) {
        for (double dx = -1; dx <= 1; dx += 0.25) {
            double difference = 0;
            double ink = 0;
            int32_t pixels = 0;
            for (int32_t y = y_first; y < y_end; ++y) {
                for (int32_t x = x_first; x < x_end; ++x) {
                    const double want = area_mean(reference,
                                                  (x - dx - at.x0) / at.s,
                                                  (x + 1 - dx - at.x0) / at.s,
                                                  (y - dy - at.y0) / at.s,
                                                  (y + 1 - dy - at.y0) / at.s);
                    difference += std::abs(ink_of(shot.at(x, y)) - want);
                    ink += std::abs(want);
                    ++pixels;
                }
            }
            const double error = difference / ink;
            if (error < best.error) best = {error, dx, dy, pixels};
        }
    }
    return best;
}

// A scaled position may round either way by one output pixel. Unscaled, the colour must be
// exact, lit or under a scanline; scaled, a line must stand out as far as LINE_SHARE says, and
// a plain area must show its colour nearer than any other of the frame's.
bool shows_near(const Shot& shot, const Probe& p, bool scaled, double& best_share) {
    bool shown = false;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t px = p.x + dx;
            const int32_t py = p.y + dy;
            if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
            const Rgb c = shot.at(px, py);
            if (p.line) best_share = std::max(best_share, share_toward(c, BACKGROUND, p.colour));
            if (!scaled) {
                shown = shown || lit_or_dimmed(c, p.colour);
            } else if (p.line) {
                shown = shown || share_toward(c, BACKGROUND, p.colour) >= LINE_SHARE;
            } else {
                shown = shown || nearest_is(c, p.colour, {BACKGROUND, BOARD_FRAME, BOARD_BACKGROUND, GRID});
            }
        }
    }
    return shown;
}

bool inside(const Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return r.x >= left && r.y >= top && r.x + r.width <= right && r.y + r.height <= bottom;
}

class DesktopWindowTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override {
        if (session_ready) {
            std::string notice;
            EXPECT_TRUE(desktop_notice(session, notice)) << "could not ask the desktop for notices of its own";
            EXPECT_EQ(notice, "") << "the desktop showed a notice of its own over the screen during the case";
        }
        stop_child(game);
        stop_desktop_session(session);
    }

    void start_game() {
        const std::string failed = start_desktop_session(session, GetParam().screen);
        ASSERT_EQ(failed, "");
        session_ready = true;
        game = start_desktop_client(session, {QUARANTILE_BINARY}, "game");
        ASSERT_GT(game.pid, 0) << "could not start " << QUARANTILE_BINARY;
        ASSERT_EQ(desktop_client_shown(session, game, window), "") << "the game's window";
    }

    // The game drawn 1:1 in a private Xvfb, with no window manager to move or scale it: the
    // title in both scanline phases, told apart by which of the header band's first two rows is dimmed.
    void take_reference() {
        XServer server;
        ASSERT_TRUE(start_x_server(server, "1920x1200x24")) << "Xvfb did not start";
        const std::string folder = make_temp_folder();
        Child one_to_one = start_child({QUARANTILE_BINARY},
                                       {{"DISPLAY", server.display},
                                        {"SDL_VIDEODRIVER", "x11"},
                                        {"WAYLAND_DISPLAY", std::nullopt},
                                        {"ASAN_OPTIONS", "detect_leaks=0"}},
                                       folder,
                                       "one-to-one");
        Window w = 0;
        int32_t width = 0;
        int32_t height = 0;
        const bool shown = wait_until(WINDOW_DEADLINE, [&] {
            w = find_window_of(server.connection, one_to_one.pid);
            return w != 0 && shows_the_game(server.connection, w) && window_size(server.connection, w, width, height);
        });
        Shot one;
        const bool both =
            shown && wait_until(CHANGE_DEADLINE, [&] {
                if (!screenshot(server.connection, w, one) || one.width < REFERENCE_AREA.x + REFERENCE_AREA.w)
                    return false;
                const auto lightness = [&](int32_t y) { return one.at(0, y).r + one.at(0, y).g + one.at(0, y).b; };
                if (lightness(0) == lightness(1)) return false;
                const int32_t phase = lightness(0) > lightness(1) ? 1 : 0;
                std::vector<double>& ink = reference.ink[phase];
                ink.clear();
                for (int32_t y = REFERENCE_AREA.y; y < REFERENCE_AREA.y + REFERENCE_AREA.h; ++y) {
                    for (int32_t x = REFERENCE_AREA.x; x < REFERENCE_AREA.x + REFERENCE_AREA.w; ++x)
                        ink.push_back(ink_of(one.at(x, y)));
                }
                reference.taken[phase] = true;
                return reference.taken[0] && reference.taken[1];
            });
        stop_child(one_to_one);
        stop_x_server(server);
        remove_folder(folder);
        ASSERT_TRUE(shown) << "the game showed no window in Xvfb; its stderr: " << read_file(one_to_one.err_path);
        ASSERT_EQ(width, LAYOUTS[0].window_w) << "the game's window in Xvfb is not 1:1";
        ASSERT_TRUE(both) << "no shot in each scanline phase";
    }

    // The best match of several shots, each against the reference in both phases, since the
    // scanlines move every frame. A loaded desktop may give fewer shots by the deadline: the
    // best of those is judged, which can only be further from the reference, never nearer.
    ::testing::AssertionResult title_is_legible(const Layout& l) {
        const Placement at = placement(window.content, session.screen.scale, l);
        int32_t shots = 0;
        legibility = Legibility();
        wait_until(CHANGE_DEADLINE, [&] {
            if (!desktop_screenshot(session, shot)) return false;
            ++shots;
            for (const std::vector<double>& ink : reference.ink) {
                const Legibility one = compare_title(shot, at, ink);
                if (one.error < legibility.error) legibility = one;
            }
            return shots >= TITLE_SHOTS;
        });
        if (shots == 0) return ::testing::AssertionFailure() << "no shot of the desktop";
        if (legibility.error <= TITLE_ERROR) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the title differs from the 1:1 title scaled by area by " << legibility.error
               << " of its ink at best of " << shots << " shots, wanted at most " << TITLE_ERROR;
    }

    // The window has taken the layout's proportions (to a pixel of rounding) and kept them, and
    // its outline its height and its top. The 48 and 64 boards' proportions differ by less than
    // that rounding on these screens, so after a key the window must also have left the size it
    // had before. Where the desktop counts the window's frames, kept means over several of the
    // game's frames, not only over several questions: a slow game under SDL 2.0.20 is shown where
    // mutter mapped it, (0, 0), until it draws again after mutter's first move.
    bool window_settles_on(const Layout& l, const Rect& before) {
        constexpr int32_t SETTLED_FRAMES = 3;
        Rect last;
        Rect last_outline;
        int32_t same = 0;
        int32_t frames_at_first = 0;
        return wait_until(CHANGE_DEADLINE, [&] {
            window = desktop_window_of(session, game.pid);
            const Rect& c = window.content;
            const bool moved_on = !l.has_key || c.width != before.width || c.height != before.height;
            const bool shaped = window.found && c.height > 0 && moved_on &&
                                std::abs(c.width - double(c.height) * l.window_w / l.window_h) <= 1.5;
            const Rect& o = window.outline;
            const bool kept = shaped && c.width == last.width && c.height == last.height &&
                              o.height == last_outline.height && o.y == last_outline.y;
            same = kept ? same + 1 : 0;
            if (!kept) frames_at_first = window.frames;
            last = c;
            last_outline = o;
            return same >= 2 && (window.frames < 0 || window.frames - frames_at_first >= SETTLED_FRAMES);
        });
    }

    // Takes shots until every point has shown its colour, lit or under a scanline: a loaded
    // desktop may give every shot in the same phase.
    ::testing::AssertionResult frame_fills_window(const Layout& l) {
        const double scale = session.screen.scale;
        const bool scaled =
            scale != std::floor(scale) || window.content.width != l.window_w || window.content.height != l.window_h;
        const std::vector<Probe> points = shot_points(window.content, scale, l);
        std::vector<bool> seen(points.size(), false);
        std::vector<double> shares(points.size(), 0.0);
        bool shot_taken = false;
        wait_until(CHANGE_DEADLINE, [&] {
            if (!desktop_screenshot(session, shot)) return false;
            shot_taken = true;
            bool all = true;
            for (size_t i = 0; i < points.size(); ++i) {
                seen[i] = shows_near(shot, points[i], scaled, shares[i]) || seen[i];
                all = all && seen[i];
            }
            return all;
        });
        lowest_line_share = 1;
        for (size_t i = 0; i < points.size(); ++i) {
            if (points[i].line) lowest_line_share = std::min(lowest_line_share, shares[i]);
        }
        if (!shot_taken) return ::testing::AssertionFailure() << "no screenshot of the desktop";
        std::ostringstream missed;
        for (size_t i = 0; i < points.size(); ++i) {
            if (seen[i]) continue;
            const Probe& p = points[i];
            missed << "\n  " << p.what << " at (" << p.x << ", " << p.y << ") is ";
            if (p.x >= 0 && p.y >= 0 && p.x < shot.width && p.y < shot.height) {
                missed << shot.at(p.x, p.y);
            } else {
                missed << "off the screen";
            }
            missed << ", wanted " << p.colour;
            if (p.line) missed << " (came " << shares[i] << " of the way to it, wanted " << LINE_SHARE << ")";
        }
        if (missed.str().empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "in a shot of " << shot.width << " x " << shot.height
                                             << " with the window's content " << window.content << ":" << missed.str();
    }

    DesktopSession session;
    bool session_ready = false;
    Child game;
    DesktopWindow window;
    Shot shot;
    double lowest_line_share = 0;  // the faintest frame line in the last frame check
    TitleInk reference;
    Legibility legibility;
};

// SDL before 2.0.22 reads no xdg-output: at a fractional scale it draws at the output's
// whole-number scale and leaves the compositor to shrink the buffer. Nested in Xvfb, KWin
// composites with QPainter, which shrinks by nearest pixels, so the title then shows KWin's
// scaling rather than the game's filter; a real KWin scales with OpenGL, linearly.
bool compositor_rescales_the_buffer(const Configuration& c) {
    SDL_version loaded = {};
    SDL_GetVersion(&loaded);
    const bool before_xdg_output = SDL_VERSIONNUM(loaded.major, loaded.minor, loaded.patch) < SDL_VERSIONNUM(2, 0, 22);
    return c.desktop == KWIN && c.scale != std::floor(c.scale) && before_xdg_output;
}

TEST_P(DesktopWindowTest, EveryBoardsDecoratedWindowFitsBelowTheTopBarWithTheFrameFillingIt) {
    ASSERT_NO_FATAL_FAILURE(take_reference());
    ASSERT_NO_FATAL_FAILURE(start_game());
    const int32_t screen_w = session.logical_w;
    const int32_t screen_h = session.logical_h;
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        const Rect before = window.content;
        if (l.has_key) {
            ASSERT_TRUE(desktop_press(session, l.key)) << "could not press the key";
        }
        EXPECT_TRUE(window_settles_on(l, before)) << "the window's content is " << window.content << ", wanted the "
                                                  << l.window_w << " x " << l.window_h << " layout's proportions";
        std::cout << "[ measured ] " << GetParam().name << ", board " << l.name << ": content " << window.content
                  << ", decorated outline " << window.outline << std::endl;
        EXPECT_TRUE(inside(window.outline, 0, session.top_bar, screen_w, screen_h))
            << "the decorated window, " << window.outline << ", leaves the " << screen_w << " x " << screen_h
            << " screen below the top bar of " << session.top_bar << " (content " << window.content << ")";
        EXPECT_TRUE(frame_fills_window(l));
        std::cout << "[ measured ] the faintest frame line came " << lowest_line_share << " of the way to its colour"
                  << std::endl;
        const ::testing::AssertionResult legible = title_is_legible(l);
        if (compositor_rescales_the_buffer(GetParam().screen)) {
            std::cout << "[ not held ] the title's legibility: SDL before 2.0.22 sees only KWin's whole-number "
                         "output scale, and KWin's QPainter scene shrinks its buffer by nearest pixels"
                      << std::endl;
        } else {
            EXPECT_TRUE(legible);
        }
        std::cout << "[ measured ] the title differs by " << legibility.error << " of its ink over "
                  << legibility.pixels << " pixels, shifted by (" << legibility.dx << ", " << legibility.dy << ")"
                  << std::endl;
        // A board key that reached the game as another one (Escape, say) ends it.
        if (l.has_key) {
            ASSERT_TRUE(still_running(game)) << "the game ended after the key with status " << exit_status(game)
                                             << "; its stderr ends: " << stderr_end(game);
        }
    }
    ASSERT_TRUE(desktop_press(session, KEY_ESCAPE)) << "could not press Escape";
    ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game did not exit";
    EXPECT_EQ(exit_status(game), 0) << "its stderr ends: " << stderr_end(game);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindowTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
