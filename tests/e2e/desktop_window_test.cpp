// SPDX-License-Identifier: MIT
// The real game as a native Wayland client of GNOME Shell and of KWin, on the screens
// and scales players' laptops have: every board's whole decorated window stays on the
// screen and below the top bar, and the frame fills the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "desktop_session.h"

static std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

constexpr Rgb BACKGROUND = {8, 10, 8};
constexpr Rgb BOARD_FRAME = {90, 100, 70};
constexpr Rgb BOARD_BACKGROUND = {18, 22, 16};

constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;

const milliseconds WINDOW_DEADLINE(20000);
const milliseconds CHANGE_DEADLINE(10000);

constexpr Rgb GRID = {28, 34, 24};

// Where the frame is scaled smoothly, a one-pixel line reaches the shot blended with what lies
// beside it. Scaled by s < 1, it keeps at least 1 - 1/2s of its colour in its nearest pixel: 3/8
// at the smallest scale here (0.8, the 48 board on 1366 x 768), so over a third of the way from
// the window's background to the frame's colour, more than the grid line inside the frame
// comes (a quarter) or the board's background (an eighth). A scanline over the line takes a
// sixth of that, which the shots taken one after the other get clear of.
constexpr double LINE_SHARE = 0.3;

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

struct Case {
    const char* name;
    Configuration screen;
};

const Case CASES[] = {
    {"Gnome1366x768Scale1", {GNOME, 1366, 768, 1}},
    {"Gnome1920x1080Scale1_5", {GNOME, 1920, 1080, 1.5}},
    {"Gnome1920x1080Scale2", {GNOME, 1920, 1080, 2}},
    {"Kwin1366x768Scale1", {KWIN, 1366, 768, 1}},
    {"Kwin1920x1080Scale1_5", {KWIN, 1920, 1080, 1.5}},
    {"Kwin1920x1080Scale2", {KWIN, 1920, 1080, 2}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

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

// The window's content in the shot's output pixels, and every probe at the middle of its
// pixel once the layout is scaled to the largest size that fits the content, centred.
std::vector<Probe> shot_points(const Rect& content, double scale, const Layout& l) {
    const double left = content.x * scale;
    const double top = content.y * scale;
    const double out_w = content.width * scale;
    const double out_h = content.height * scale;
    const double s = std::min(out_w / l.window_w, out_h / l.window_h);
    const double x0 = left + (out_w - l.window_w * s) / 2;
    const double y0 = top + (out_h - l.window_h * s) / 2;
    std::vector<Probe> points;
    for (const Probe& p : frame_probes(l)) {
        points.push_back({p.what, int32_t(x0 + (p.x + 0.5) * s), int32_t(y0 + (p.y + 0.5) * s), p.colour, p.line});
    }
    return points;
}

// A scaled position may round either way by one output pixel. Unscaled, the colour must be
// exact; scaled, a line must stand out as far as LINE_SHARE says, and a plain area must show
// its colour nearer than any other of the frame's.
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
                shown = shown || c == p.colour;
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

std::string tail(const std::string& text) {
    constexpr size_t KEEP = 2000;
    return text.size() <= KEEP ? text : text.substr(text.size() - KEEP);
}

class DesktopWindowTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override {
        stop_child(game);
        stop_desktop_session(session);
    }

    void start_game() {
        const std::string failed = start_desktop_session(session, GetParam().screen);
        ASSERT_EQ(failed, "");
        EnvEdits edits = desktop_client_env(session);
        // In a sanitizer build, the system's graphics libraries keep allocations that
        // SDL_Quit does not return; the game itself allocates nothing.
        edits.insert(edits.end(), {{"SDL_VIDEODRIVER", "wayland"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        game = start_child({"setpriv", "--pdeathsig", "TERM", QUARANTILE_BINARY}, edits, session.folder, "game");
        ASSERT_GT(game.pid, 0) << "could not start " << QUARANTILE_BINARY;
        ASSERT_TRUE(wait_until(WINDOW_DEADLINE,
                               [&] {
                                   window = desktop_window_of(session, game.pid);
                                   return (window.found && window.content.width > 0) || !still_running(game);
                               }) &&
                    still_running(game))
            << "no window for the game; its stderr ends: " << tail(read_file(game.err_path));
        ASSERT_TRUE(wait_until(WINDOW_DEADLINE, [&] { return desktop_focus(session, game.pid); }))
            << "the game's window did not take the keyboard focus";
    }

    // The window has taken the layout's proportions (to a pixel of rounding) and kept them.
    bool window_settles_on(const Layout& l) {
        Rect last;
        Rect last_outline;
        int32_t same = 0;
        return wait_until(CHANGE_DEADLINE, [&] {
            window = desktop_window_of(session, game.pid);
            const Rect& c = window.content;
            const bool shaped =
                window.found && c.height > 0 && std::abs(c.width - double(c.height) * l.window_w / l.window_h) <= 1.5;
            const Rect& o = window.outline;
            same = shaped && c.width == last.width && c.height == last.height && o.height == last_outline.height &&
                           o.y == last_outline.y
                       ? same + 1
                       : 0;
            last = c;
            last_outline = o;
            return same >= 2;
        });
    }

    // Takes shots until every point has shown its colour clear of the scanlines,
    // which dim alternate rows on alternate frames.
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
    Child game;
    DesktopWindow window;
    Shot shot;
    double lowest_line_share = 0;  // the faintest frame line in the last frame check
};

TEST_P(DesktopWindowTest, EveryBoardsDecoratedWindowFitsBelowTheTopBarWithTheFrameFillingIt) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    const int32_t screen_w = session.logical_w;
    const int32_t screen_h = session.logical_h;
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        if (l.has_key) {
            ASSERT_TRUE(desktop_press(session, l.key)) << "could not press the key";
        }
        EXPECT_TRUE(window_settles_on(l)) << "the window's content is " << window.content << ", wanted the "
                                          << l.window_w << " x " << l.window_h << " layout's proportions";
        std::cout << "[ measured ] " << GetParam().name << ", board " << l.name << ": content " << window.content
                  << ", decorated outline " << window.outline << std::endl;
        EXPECT_TRUE(inside(window.outline, 0, session.top_bar, screen_w, screen_h))
            << "the decorated window, " << window.outline << ", leaves the " << screen_w << " x " << screen_h
            << " screen below the top bar of " << session.top_bar << " (content " << window.content << ")";
        EXPECT_TRUE(frame_fills_window(l));
        std::cout << "[ measured ] the faintest frame line came " << lowest_line_share << " of the way to its colour"
                  << std::endl;
    }
    ASSERT_TRUE(desktop_press(session, KEY_ESCAPE)) << "could not press Escape";
    ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game did not exit";
    EXPECT_EQ(exit_status(game), 0) << "its stderr ends: " << tail(read_file(game.err_path));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindowTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
