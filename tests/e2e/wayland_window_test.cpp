// SPDX-License-Identifier: MIT
// The real game as a native Wayland client of a headless sway at output scale 2:
// keys from wtype, geometry from swaymsg, pixels from grim.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "board_reading.h"
#include "cpu_use.h"
#include "frame_colours.h"
#include "wayland_session.h"

static std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace {

const char* const DRIVER_LINE = "Vorlune: video driver = wayland\n";
const char* const FLOATING = "for_window [title=\"Quarantile\"] floating enable";
const char* const TILED = "for_window [title=\"Quarantile\"] floating disable";

constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;

const milliseconds WINDOW_DEADLINE(15000);
const milliseconds CHANGE_DEADLINE(8000);
constexpr int32_t STEADY_SHOTS = 3;

// One board size: the key that picks it (none for the first game) and its layout.
struct Layout {
    const char* key;
    int32_t window_w;
    int32_t window_h;
    int32_t board_px;
};

const Layout LAYOUTS[] = {
    {nullptr, 664, 764, 640},
    {"2", 744, 844, 720},
    {"3", 728, 828, 704},
    {"1", 664, 764, 640},
};

// A named point, and the colour it must show.
struct Probe {
    std::string what;
    int32_t x;
    int32_t y;
    Rgb colour;
};

// In the layout's window coordinates. The frame's corners are pure frame colour except the bottom-right one, which
// the last grid lines cover; the board's corners stay empty while the first
// piece falls from the middle.
std::vector<Probe> frame_probes(const Layout& l) {
    const int32_t right = BOARD_X + l.board_px;
    const int32_t bottom = BOARD_Y + l.board_px;
    const int32_t middle = BOARD_Y + l.board_px / 2;
    return {
        {"frame, top-left corner", BOARD_X - 1, BOARD_Y - 1, BOARD_FRAME},
        {"frame, top-right corner", right, BOARD_Y - 1, BOARD_FRAME},
        {"frame, bottom-left corner", BOARD_X - 1, bottom, BOARD_FRAME},
        {"frame, left edge", BOARD_X - 1, middle, BOARD_FRAME},
        {"board, inside the top-left corner", BOARD_X + 3, BOARD_Y + 3, BOARD_BACKGROUND},
        {"board, inside the bottom-right corner", right - 3, bottom - 3, BOARD_BACKGROUND},
        {"window, left of the board", BOARD_X - 6, middle, BACKGROUND},
        {"window, right of the board", l.window_w - 5, middle, BACKGROUND},
    };
}

// Where the layout's window lands in an output of out_w x out_h pixels: the largest
// scale that fits, proportions kept, centred.
struct Placement {
    double scale;
    double x;
    double y;
};

Placement letterbox(int32_t out_w, int32_t out_h, const Layout& l) {
    const double scale = std::min(double(out_w) / l.window_w, double(out_h) / l.window_h);
    return {scale, (out_w - l.window_w * scale) / 2, (out_h - l.window_h * scale) / 2};
}

// Where the game's surface lies in a shot of its window: the whole shot, or, where SDL keeps a
// fixed-size window at its own size inside a tile (SDL 3 does), the layout's size at the
// output's scale, centred in the tile (sway 1.7) or at its top-left corner (sway 1.10).
struct Surface {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// Two points of the tile outside a surface smaller than it, halfway to the tile's edge on the
// widest sides, which must show anything but the game's background; the shot is the whole tile.
// The game clears all of its surface to that colour, so there a surface the size of the tile
// with its frame left in a corner shows it, and a surface of the layout's size leaves whatever
// sway draws.
std::vector<Probe> outside_points(const Surface& s, const Shot& tile) {
    const int32_t right = tile.width - s.x - s.w;
    const int32_t below = tile.height - s.y - s.h;
    std::vector<Probe> points;
    if (s.x >= right) {
        points.push_back({"tile, left of the surface", s.x / 2, s.y + s.h / 2, BACKGROUND});
    } else {
        points.push_back({"tile, right of the surface", s.x + s.w + right / 2, s.y + s.h / 2, BACKGROUND});
    }
    if (s.y >= below) {
        points.push_back({"tile, above the surface", s.x + s.w / 2, s.y / 2, BACKGROUND});
    } else {
        points.push_back({"tile, below the surface", s.x + s.w / 2, s.y + s.h + below / 2, BACKGROUND});
    }
    return points;
}

// In output pixels: every frame probe at the middle of its scaled pixel, and the
// margins outside the placed window, halfway to the edge of the surface.
std::vector<Probe> shot_points(const Surface& s, const Layout& l) {
    const Placement p = letterbox(s.w, s.h, l);
    std::vector<Probe> points;
    for (const Probe& probe : frame_probes(l)) {
        points.push_back({probe.what,
                          s.x + int32_t(p.x + (probe.x + 0.5) * p.scale),
                          s.y + int32_t(p.y + (probe.y + 0.5) * p.scale),
                          probe.colour});
    }
    constexpr double SMALLEST_MARGIN = 4;
    if (p.x >= SMALLEST_MARGIN) {
        points.push_back({"left margin", s.x + int32_t(p.x / 2), s.y + s.h / 2, BACKGROUND});
        points.push_back({"right margin", s.x + s.w - 1 - int32_t(p.x / 2), s.y + s.h / 2, BACKGROUND});
    }
    if (p.y >= SMALLEST_MARGIN) {
        points.push_back({"top margin", s.x + s.w / 2, s.y + int32_t(p.y / 2), BACKGROUND});
        points.push_back({"bottom margin", s.x + s.w / 2, s.y + s.h - 1 - int32_t(p.y / 2), BACKGROUND});
    }
    return points;
}

// A scaled position may round either way by one output pixel. At a whole-number scale the
// colour must be exact, lit or dimmed: a loaded sway may give every shot in the same scanline
// phase. At any other the frame is scaled smoothly, and the colour wanted must be the
// nearest of the frame's colours there.
bool shows_near(const Shot& shot, int32_t x, int32_t y, Rgb want, bool exact) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t px = x + dx;
            const int32_t py = y + dy;
            if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
            const Rgb c = shot.at(px, py);
            if (exact && lit_or_dimmed(c, want)) return true;
            if (!exact && nearest_is(c, want, {BACKGROUND, BOARD_FRAME, BOARD_BACKGROUND})) return true;
        }
    }
    return false;
}

// Neither the colour nor the colour dimmed by a scanline.
bool shows_other_than(const Shot& shot, int32_t x, int32_t y, Rgb colour) {
    return !lit_or_dimmed(shot.at(x, y), colour);
}

class WaylandWindow : public ::testing::Test {
protected:
    void TearDown() override {
        stop_child(game);
        stop_wayland_session(session);
        stop_wayland_session(host);
    }

    // A session of its own for every game: once any other wtype has come and gone,
    // the seat has no keymap to give a new client. Inside the host, where a case started one.
    void start_game(const char* window_rule, const EnvEdits& more = {}, int32_t outputs = 1, bool nested = false) {
        ASSERT_EQ(start_wayland_session(session, window_rule, outputs, nested ? &host : nullptr), "");
        EnvEdits edits = wayland_client_env(session);
        // As sway starts its own clients.
        edits.push_back({"SWAYSOCK", session.ipc_socket});
        // The case's own come first: of two edits of a name, the game reads the first.
        edits.insert(edits.end(), more.begin(), more.end());
        // In a sanitizer build, the system's graphics libraries keep allocations that
        // SDL_Quit does not return; the game itself allocates nothing.
        edits.insert(edits.end(), {{"SDL_VIDEODRIVER", "wayland"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        game = start_child({"setpriv", "--pdeathsig", "TERM", QUARANTILE_BINARY}, edits, session.folder, "game");
        ASSERT_GT(game.pid, 0) << "could not start " << QUARANTILE_BINARY;
        ASSERT_TRUE(wait_until(WINDOW_DEADLINE,
                               [&] {
                                   window = sway_window_of(session, game.pid);
                                   return (window.found && window.width > 0) || !still_running(game);
                               }) &&
                    still_running(game))
            << "no window for the game; its stderr ends: " << tail(read_file(game.err_path));
        ASSERT_TRUE(sway_command(session, "[pid=" + std::to_string(game.pid) + "] focus"));
    }

    void press(const char* key) { ASSERT_TRUE(wayland_press(session, key)) << "wtype could not press " << key; }

    // A board key that reached the game as another one (Escape, say) would end it, and the window
    // checks after it would fail only on a window that is gone.
    void still_runs_after(const char* key) {
        ASSERT_TRUE(still_running(game)) << "the game ended after the key " << key << " with status "
                                         << exit_status(game)
                                         << "; its stderr ends: " << tail(read_file(game.err_path));
    }

    bool window_becomes(int32_t width, int32_t height) {
        return wait_until(CHANGE_DEADLINE, [&] {
            window = sway_window_of(session, game.pid);
            return window.found && window.width == width && window.height == height;
        });
    }

    // Takes shots of the window until every point has shown its colour, lit or under a
    // scanline (see shows_near). With in_tile, the surface may also be the layout's size
    // centred in the window (see Surface).
    ::testing::AssertionResult frame_fills_window(const Layout& l, bool in_tile = false) {
        struct Candidate {
            Surface surface;
            std::vector<Probe> points;
            std::vector<bool> seen;
            std::vector<Probe> outside;  // each shot's, once the surface is smaller than the tile
            int32_t clear_shots = 0;     // in a row, sway's own colour at every outside point
            bool ruled_out = false;      // a shot showed the game's background outside the surface
        };
        std::vector<Candidate> candidates;
        bool shot_taken = false;
        int32_t points_w = 0;
        int32_t points_h = 0;
        const bool filled = wait_until(CHANGE_DEADLINE, [&] {
            window = sway_window_of(session, game.pid);
            if (!wayland_screenshot(session, window, shot)) return false;
            shot_taken = true;
            if (shot.width != points_w || shot.height != points_h) {
                points_w = shot.width;
                points_h = shot.height;
                std::vector<Surface> surfaces = {{0, 0, shot.width, shot.height}};
                const int32_t own_w = l.window_w * OUTPUT_SCALE;
                const int32_t own_h = l.window_h * OUTPUT_SCALE;
                if (in_tile && own_w < shot.width && own_h < shot.height) {
                    surfaces.push_back({(shot.width - own_w) / 2, (shot.height - own_h) / 2, own_w, own_h});
                    surfaces.push_back({0, 0, own_w, own_h});
                }
                candidates.clear();
                for (const Surface& surface : surfaces) {
                    std::vector<Probe> points = shot_points(surface, l);
                    std::vector<Probe> outside;
                    if (surface.w < shot.width) outside = outside_points(surface, shot);
                    candidates.push_back({surface, points, std::vector<bool>(points.size(), false), outside});
                }
            }
            bool any = false;
            for (Candidate& c : candidates) {
                const double scale = letterbox(c.surface.w, c.surface.h, l).scale;
                const bool exact = scale == static_cast<int32_t>(scale);
                bool all = true;
                for (size_t i = 0; i < c.points.size(); ++i) {
                    const Probe& p = c.points[i];
                    c.seen[i] = c.seen[i] || shows_near(shot, p.x, p.y, p.colour, exact);
                    all = all && c.seen[i];
                }
                // A surface that grows into its tile shows the frame at its old size for a shot or
                // two: a surface smaller than the tile must stay so for several shots in a row.
                bool clear = true;
                for (const Probe& p : c.outside) clear = clear && shows_other_than(shot, p.x, p.y, p.colour);
                c.ruled_out = c.ruled_out || !clear;
                c.clear_shots = clear ? c.clear_shots + 1 : 0;
                any = any || (all && !c.ruled_out && (c.outside.empty() || c.clear_shots >= STEADY_SHOTS));
            }
            return any;
        });
        if (!shot_taken) return ::testing::AssertionFailure() << "grim took no shot of the window";
        if (filled) return ::testing::AssertionSuccess();
        std::ostringstream missed;
        for (const Candidate& c : candidates) {
            missed << "\n  placed in " << c.surface.w << " x " << c.surface.h << " at (" << c.surface.x << ", "
                   << c.surface.y << "):";
            for (size_t i = 0; i < c.points.size(); ++i) {
                if (c.seen[i]) continue;
                const Probe& p = c.points[i];
                missed << "\n    " << p.what << " at (" << p.x << ", " << p.y << ") is " << shot.at(p.x, p.y)
                       << ", wanted " << p.colour;
            }
            for (const Probe& p : c.outside) {
                if (!c.ruled_out && c.clear_shots >= STEADY_SHOTS) continue;
                missed << "\n    " << p.what << " at (" << p.x << ", " << p.y << ") is " << shot.at(p.x, p.y)
                       << (c.ruled_out ? " (the game's background in some shot)" : "") << ", wanted anything but "
                       << p.colour;
            }
        }
        return ::testing::AssertionFailure()
               << "in a shot of " << shot.width << " x " << shot.height << ":" << missed.str();
    }

    void quit_with_escape() {
        ASSERT_NO_FATAL_FAILURE(press("Escape"));
        ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game did not exit";
        EXPECT_EQ(exit_status(game), 0);
        EXPECT_EQ(read_file(game.out_path), "");
    }

    static std::string tail(const std::string& text) {
        constexpr size_t KEEP = 2000;
        return text.size() <= KEEP ? text : text.substr(text.size() - KEEP);
    }

    WaylandSession session;
    // A sway whose windows are the outputs of the sway in session, for a case run inside it.
    WaylandSession host;
    Child game;
    SwayWindow window;
    Shot shot;
};

// Sway scales a buffer of less than the output's density up smoothly, so only a buffer drawn
// at twice the window's size shows the board's left edge sharp: along a row across it, every
// pixel is the window's background, the frame, the grid or the board's background (lit or dimmed), and
// the one-pixel frame is exactly two output pixels wide.
TEST_F(WaylandWindow, DrawsSharplyAtTheOutputsDensity) {
    ASSERT_NO_FATAL_FAILURE(start_game(FLOATING));
    const Layout& l = LAYOUTS[0];
    ASSERT_TRUE(window_becomes(l.window_w, l.window_h)) << "the window is " << window.width << " x " << window.height;
    // Clear of the grid's rows.
    const int32_t y = (BOARD_Y + l.board_px / 2 + 5) * OUTPUT_SCALE;
    std::string row;
    const bool sharp = wait_until(CHANGE_DEADLINE, [&] {
        window = sway_window_of(session, game.pid);
        if (!wayland_screenshot(session, window, shot) || shot.width != l.window_w * OUTPUT_SCALE) return false;
        std::ostringstream seen;
        int32_t frame = 0;
        bool clean = true;
        for (int32_t x = (BOARD_X - 4) * OUTPUT_SCALE; x < (BOARD_X + 3) * OUTPUT_SCALE; ++x) {
            const Rgb c = shot.at(x, y);
            seen << " " << c;
            frame += lit_or_dimmed(c, BOARD_FRAME) ? 1 : 0;
            clean = clean && (lit_or_dimmed(c, BACKGROUND) || lit_or_dimmed(c, BOARD_FRAME) || lit_or_dimmed(c, GRID) ||
                              lit_or_dimmed(c, BOARD_BACKGROUND));
        }
        row = seen.str();
        return clean && frame == OUTPUT_SCALE;
    });
    EXPECT_TRUE(sharp) << "across the board's left edge, row " << y << ":" << row;
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

TEST_F(WaylandWindow, FloatingWindowKeepsEachLayoutSizeWithTheFrameFillingIt) {
    ASSERT_NO_FATAL_FAILURE(start_game(FLOATING));
    ASSERT_TRUE(window.floating) << "sway did not float the window";
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.key ? l.key : "first game");
        if (l.key != nullptr) {
            ASSERT_NO_FATAL_FAILURE(press(l.key));
        }
        EXPECT_TRUE(window_becomes(l.window_w, l.window_h))
            << "the window is " << window.width << " x " << window.height << ", wanted " << l.window_w << " x "
            << l.window_h;
        EXPECT_TRUE(frame_fills_window(l));
        EXPECT_EQ(shot.width, l.window_w * OUTPUT_SCALE);
        EXPECT_EQ(shot.height, l.window_h * OUTPUT_SCALE);
        if (l.key != nullptr) {
            ASSERT_NO_FATAL_FAILURE(still_runs_after(l.key));
        }
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

// Sway gives a tiled window the whole tile, larger than any layout. SDL 2 adopts the tile's
// size: the frame must be scaled up into it and centred, the margins in the background colour.
// SDL 3 keeps a fixed-size window at its own size, which sway 1.7 centres in the tile and sway
// 1.10 leaves at its top-left corner: the frame must then fill that surface, the rest of the
// tile left to sway. Either way the whole frame shows.
class WaylandLetterbox : public WaylandWindow {
protected:
    void start_tiled_game() {
        ASSERT_NO_FATAL_FAILURE(start_game(TILED));
        ASSERT_FALSE(window.floating) << "sway floated the window";
        ASSERT_TRUE(window_becomes(OUTPUT_W, OUTPUT_H))
            << "the tile is " << window.width << " x " << window.height << ", wanted the whole output";
    }
};

TEST_F(WaylandLetterbox, TiledWindowShowsTheFrameScaledAndCentred) {
    ASSERT_NO_FATAL_FAILURE(start_tiled_game());
    EXPECT_TRUE(frame_fills_window(LAYOUTS[0], true));
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

// A size key asks for the layout's window size, but the tile stays what sway makes it.
TEST_F(WaylandLetterbox, TiledWindowKeepsTheFrameScaledAndCentredAfterEachSizeKey) {
    ASSERT_NO_FATAL_FAILURE(start_tiled_game());
    for (const Layout& l : LAYOUTS) {
        if (l.key == nullptr) continue;
        SCOPED_TRACE(l.key);
        ASSERT_NO_FATAL_FAILURE(press(l.key));
        EXPECT_TRUE(frame_fills_window(l, true));
        ASSERT_NO_FATAL_FAILURE(still_runs_after(l.key));
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

// A compositor that goes away is no quit: the game says so in one line of its own and ends with
// status 1. SDL 3 says so too, in a line of its own before the game's.
TEST_F(WaylandWindow, ACompositorThatGoesAwayEndsTheGameWithItsLineAndStatusOne) {
    ASSERT_NO_FATAL_FAILURE(start_game(FLOATING));
    ASSERT_TRUE(window_becomes(LAYOUTS[0].window_w, LAYOUTS[0].window_h));
    stop_child(session.compositor);
    ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game outlived its compositor";
    EXPECT_EQ(exit_status(game), 1) << "wait status " << game.status;
    const std::string err = read_file(game.err_path);
    const std::string line = "Vorlune: display connection lost\n";
    EXPECT_EQ(err.rfind(DRIVER_LINE, 0), 0u) << err;
    EXPECT_TRUE(err.size() >= line.size() && err.compare(err.size() - line.size(), line.size(), line) == 0) << err;
    EXPECT_EQ(err.find(line), err.size() - line.size()) << "said more than once: " << err;
    EXPECT_EQ(read_file(game.out_path), "");
}

// Screens plugged in and out never end the game: beside the game's output of scale 2 there is
// one of scale 1; the game's own is unplugged, so that the window moves to the other; a new
// output of scale 2 is plugged in and the window moved there. On each the whole frame is drawn
// in the window at the output's density, and a board key resizes it. Sway 1.8 and later can
// unplug a headless output.
TEST_F(WaylandWindow, ScreensPluggedInAndOutNeverEndTheGame) {
    ASSERT_NO_FATAL_FAILURE(start_game(FLOATING, {}, 2));
    ASSERT_TRUE(window_becomes(LAYOUTS[0].window_w, LAYOUTS[0].window_h));
    const std::string game_window = "[pid=" + std::to_string(game.pid) + "]";
    if (!sway_command(session, "output HEADLESS-1 unplug")) GTEST_SKIP() << "this sway cannot unplug an output";
    const struct {
        const char* where;
        int32_t scale;
        const Layout& layout;
    } steps[] = {{"moved to the output left", 1, LAYOUTS[1]}, {"moved to a new output", OUTPUT_SCALE, LAYOUTS[2]}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.where);
        if (step.scale == OUTPUT_SCALE) {
            ASSERT_TRUE(sway_command(session, "create_output"));
            ASSERT_TRUE(sway_command(session,
                                     "output HEADLESS-3 mode " + std::to_string(OUTPUT_W * OUTPUT_SCALE) + "x" +
                                         std::to_string(OUTPUT_H * OUTPUT_SCALE) + " scale " +
                                         std::to_string(OUTPUT_SCALE)));
            ASSERT_TRUE(sway_command(session, game_window + " move to output HEADLESS-3"));
            ASSERT_TRUE(sway_command(session, game_window + " focus"));
        }
        ASSERT_NO_FATAL_FAILURE(still_runs_after(step.where));
        ASSERT_NO_FATAL_FAILURE(press(step.layout.key));
        EXPECT_TRUE(window_becomes(step.layout.window_w, step.layout.window_h))
            << "the window is " << window.width << " x " << window.height;
        EXPECT_TRUE(frame_fills_window(step.layout));
        EXPECT_EQ(shot.width, step.layout.window_w * step.scale) << "not drawn at the output's density";
        ASSERT_NO_FATAL_FAILURE(still_runs_after(step.layout.key));
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

// The same where sway 1.7 to 1.9 tell the window nothing of the unplug, on outputs that are
// windows of a host sway (WL-1 of scale 2, the game's, and WL-2 of scale 1): the host closes
// WL-1's. SDL 2.0.18 to 2.30 keep the output's freed record in the window's list of outputs and
// read it at the window's next leave, which the game outruns by making its window anew. On the
// output left board keys resize the window and P pauses the game; on a new output of scale 2 the
// frame is sharp and the game still paused. No board key there: SDL 2.26 under sway 1.7 takes a
// new output for the 1280 x 720 it was made at, and fits the window to that.
TEST_F(WaylandWindow, AScreenUnpluggedWithoutALeaveNeverEndsTheGame) {
    ASSERT_EQ(start_wayland_session(host, NESTED_OUTPUTS_RULE), "");
    // glibc fills freed memory, so that SDL reads no scale left over there.
    ASSERT_NO_FATAL_FAILURE(start_game(FLOATING, {{"MALLOC_PERTURB_", "1"}}, 2, true));
    const std::string game_window = "[pid=" + std::to_string(game.pid) + "]";
    ASSERT_TRUE(sway_command(session, game_window + " move to output WL-1"));
    ASSERT_TRUE(window_becomes(LAYOUTS[0].window_w, LAYOUTS[0].window_h));
    // Drawn there, sway has told the window it is on WL-1.
    ASSERT_TRUE(frame_fills_window(LAYOUTS[0]));
    ASSERT_TRUE(sway_command(host, "[title=\"wlroots - WL-1\"] kill"));
    // The keyboard does not follow the window to the output left: the player clicks it.
    ASSERT_TRUE(sway_command(session, game_window + " focus"));
    for (const Layout* const l : {&LAYOUTS[1], &LAYOUTS[3]}) {
        ASSERT_NO_FATAL_FAILURE(still_runs_after("the unplug"));
        ASSERT_NO_FATAL_FAILURE(press(l->key));
        EXPECT_TRUE(window_becomes(l->window_w, l->window_h))
            << "the window is " << window.width << " x " << window.height;
        EXPECT_TRUE(frame_fills_window(*l));
        EXPECT_EQ(shot.width, l->window_w) << "not drawn at the output's density";
    }
    ASSERT_NO_FATAL_FAILURE(press("p"));
    EXPECT_TRUE(wait_until(CHANGE_DEADLINE, [&] {
        window = sway_window_of(session, game.pid);
        return wayland_screenshot(session, window, shot) && board_reading::halt_box_shown(shot, 1);
    })) << "P did not pause the game";
    ASSERT_TRUE(sway_command(session, "create_output"));
    ASSERT_TRUE(sway_command(session,
                             "output WL-3 mode " + std::to_string(OUTPUT_W * OUTPUT_SCALE) + "x" +
                                 std::to_string(OUTPUT_H * OUTPUT_SCALE) + " scale " + std::to_string(OUTPUT_SCALE)));
    ASSERT_TRUE(sway_command(session, game_window + " move to output WL-3"));
    ASSERT_TRUE(sway_command(session, game_window + " focus"));
    EXPECT_TRUE(frame_fills_window(LAYOUTS[0]));
    EXPECT_EQ(shot.width, LAYOUTS[0].window_w * OUTPUT_SCALE) << "not drawn at the output's density";
    EXPECT_TRUE(board_reading::halt_box_shown(shot, OUTPUT_SCALE)) << "the paused game runs again";
    ASSERT_NO_FATAL_FAILURE(still_runs_after("the move to a new output"));
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

// Sway takes a window out of its tile in two ways: the floating toggle, which gives it its own
// size again, and the scratchpad, whose show gives it a size of sway's choosing (or, to a window
// of a fixed size, that size). Either way the whole frame must be drawn in the window sway
// gives, and nothing outside it: SDL 2 would keep the tile's size and draw past the window.
class LeavingTheTile : public WaylandWindow {
protected:
    void tile_it() {
        ASSERT_FALSE(window.floating) << "sway floated the window";
        ASSERT_TRUE(window_becomes(OUTPUT_W, OUTPUT_H))
            << "the tile is " << window.width << " x " << window.height << ", wanted the whole output";
        EXPECT_TRUE(frame_fills_window(LAYOUTS[0], true));
    }

    bool floats_at_some_size() {
        return wait_until(CHANGE_DEADLINE, [&] {
            window = sway_window_of(session, game.pid);
            return window.found && window.floating && window.width < OUTPUT_W;
        });
    }

    // Sway's own colour (grey on 1.7, black on 1.10), as the output's top-left corner shows it
    // beside a window away from that corner, in every shot just right of the window and just
    // below it.
    ::testing::AssertionResult nothing_drawn_outside() {
        constexpr int32_t GAP = 8;
        SwayWindow whole;
        whole.found = true;
        whole.width = OUTPUT_W;
        whole.height = OUTPUT_H;
        std::vector<Probe> points;
        if (window.x + window.width + GAP < OUTPUT_W) {
            points.push_back({"right of the window",
                              (window.x + window.width + GAP) * OUTPUT_SCALE,
                              (window.y + window.height / 2) * OUTPUT_SCALE,
                              Rgb{}});
        }
        if (window.y + window.height + GAP < OUTPUT_H) {
            points.push_back({"below the window",
                              (window.x + window.width / 2) * OUTPUT_SCALE,
                              (window.y + window.height + GAP) * OUTPUT_SCALE,
                              Rgb{}});
        }
        if (points.empty() || window.x < GAP || window.y < GAP)
            return ::testing::AssertionFailure() << "no room around the window";
        Shot output;
        for (int32_t i = 0; i < STEADY_SHOTS; ++i) {
            if (!wayland_screenshot(session, whole, output)) return ::testing::AssertionFailure() << "no shot";
            const Rgb sways = output.at(0, 0);
            for (const Rgb game_colour : {BACKGROUND, BOARD_BACKGROUND, BOARD_FRAME, GRID}) {
                if (lit_or_dimmed(sways, game_colour))
                    return ::testing::AssertionFailure() << "the output's corner shows the game's " << sways;
            }
            for (const Probe& p : points) {
                if (!(output.at(p.x, p.y) == sways)) {
                    return ::testing::AssertionFailure() << p.what << " at (" << p.x << ", " << p.y << ") is "
                                                         << output.at(p.x, p.y) << ", wanted sway's " << sways;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::string select() const { return "[pid=" + std::to_string(game.pid) + "]"; }
};

// Floated again, the window has the layout's size and is fixed at it: a board key resizes it.
TEST_F(LeavingTheTile, FloatedAgainTheWindowDrawsAtItsOwnSize) {
    ASSERT_NO_FATAL_FAILURE(start_game(FLOATING));
    ASSERT_TRUE(window_becomes(LAYOUTS[0].window_w, LAYOUTS[0].window_h));
    ASSERT_TRUE(sway_command(session, select() + " floating disable"));
    window = sway_window_of(session, game.pid);
    ASSERT_NO_FATAL_FAILURE(tile_it());
    ASSERT_TRUE(sway_command(session, select() + " floating enable"));
    for (const Layout& l : {LAYOUTS[0], LAYOUTS[1]}) {
        SCOPED_TRACE(l.key ? l.key : "floated again");
        if (l.key != nullptr) {
            ASSERT_NO_FATAL_FAILURE(press(l.key));
        }
        EXPECT_TRUE(window_becomes(l.window_w, l.window_h))
            << "the window is " << window.width << " x " << window.height;
        EXPECT_TRUE(frame_fills_window(l));
        EXPECT_EQ(shot.width, l.window_w * OUTPUT_SCALE) << "the surface is not the window's size";
        EXPECT_TRUE(nothing_drawn_outside());
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

TEST_F(LeavingTheTile, ShownFromTheScratchpadTheWindowDrawsInTheSizeSwayGives) {
    ASSERT_NO_FATAL_FAILURE(start_game(TILED));
    ASSERT_NO_FATAL_FAILURE(tile_it());
    ASSERT_TRUE(sway_command(session, select() + " move scratchpad"));
    // A while, as a player leaves it there: SDL 3 takes sway's size only for a window the game
    // has found unseen, a few of SDL's frame waits after the hide.
    std::this_thread::sleep_for(milliseconds(1000));
    ASSERT_TRUE(sway_command(session, select() + " scratchpad show"));
    ASSERT_TRUE(floats_at_some_size()) << "sway did not float the window out of its tile";
    EXPECT_TRUE(frame_fills_window(LAYOUTS[0]));
    EXPECT_TRUE(nothing_drawn_outside());
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
    EXPECT_EQ(read_file(game.err_path), DRIVER_LINE);
}

// A visible window judged unseen, as a slow machine's presents make it: each of the game's
// presents is held past the frame-callback wait SDL gives at 60 Hz, and the player, having
// paused, went to the game in the tile beside it. Each resize of its tile must be followed by a
// frame within a second, not at the next of the rare frames an unseen window draws (one in
// three seconds: two resizes in a row pass that way one time in nine).
class SlowPresents : public WaylandWindow {
protected:
    void TearDown() override {
        stop_child(other);
        WaylandWindow::TearDown();
        remove_folder(folder);
    }

    static int64_t now_ns() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    // When the last present began, by the game's own log (present_times.cpp); 0 before any.
    int64_t last_present_ns() const {
        std::istringstream lines(read_file(log_path));
        int64_t start = 0;
        int64_t took_us = 0;
        int64_t last = 0;
        while (lines >> start >> took_us) last = std::max(last, start);
        return last;
    }

    // Before any key is typed (see start_game).
    void open_beside() {
        EnvEdits edits = wayland_client_env(session);
        edits.insert(edits.end(), {{"SDL_VIDEODRIVER", "wayland"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        other = start_child({"setpriv", "--pdeathsig", "TERM", QUARANTILE_BINARY}, edits, session.folder, "other");
        ASSERT_GT(other.pid, 0);
        ASSERT_TRUE(wait_until(WINDOW_DEADLINE, [&] { return sway_window_of(session, other.pid).found; }))
            << "no window for the other game";
    }

    bool tile_width_changes_from(int32_t width) {
        return wait_until(CHANGE_DEADLINE, [&] {
            window = sway_window_of(session, game.pid);
            return window.found && window.width != width;
        });
    }

    static std::string select(const Child& child) { return "[pid=" + std::to_string(child.pid) + "]"; }

    std::string folder;
    std::string log_path;
    Child other;
};

TEST_F(SlowPresents, ATileResizedWhileJudgedUnseenIsDrawnAtOnce) {
    constexpr const char* HELD_MS = "60";
    const milliseconds judged(1000);
    folder = make_temp_folder();
    ASSERT_FALSE(folder.empty());
    log_path = folder + "/presents";
    ASSERT_NO_FATAL_FAILURE(start_game(TILED,
                                       {{"LD_PRELOAD", PRESENT_TIMES_LIBRARY},
                                        {"QUARANTILE_PRESENT_TIMES", log_path},
                                        {"QUARANTILE_PRESENT_DELAY_MS", HELD_MS},
                                        // preloaded before the sanitizer's runtime
                                        {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}}));
    ASSERT_TRUE(window_becomes(OUTPUT_W, OUTPUT_H));
    ASSERT_NO_FATAL_FAILURE(open_beside());
    ASSERT_TRUE(tile_width_changes_from(OUTPUT_W)) << "the tile is " << window.width << " wide";
    ASSERT_TRUE(sway_command(session, select(game) + " focus"));
    ASSERT_NO_FATAL_FAILURE(press("p"));
    ASSERT_TRUE(sway_command(session, select(other) + " focus"));
    for (const char* resize : {"resize shrink width 200 px", "resize grow width 300 px"}) {
        SCOPED_TRACE(resize);
        const bool unseen = wait_until(CHANGE_DEADLINE, [&] {
            const int64_t last = last_present_ns();
            return last > 0 && now_ns() - last >= std::chrono::nanoseconds(judged).count();
        });
        ASSERT_TRUE(unseen) << "the game was never judged unseen: it kept presenting";
        const int64_t before = now_ns();
        const int32_t width = window.width;
        ASSERT_TRUE(sway_command(session, select(game) + " " + resize));
        ASSERT_TRUE(tile_width_changes_from(width)) << "the tile stays " << window.width << " wide";
        EXPECT_TRUE(wait_until(milliseconds(1000), [&] { return last_present_ns() > before; }))
            << "no frame within a second of the tile's resize";
        EXPECT_TRUE(frame_fills_window(LAYOUTS[0], true));
        EXPECT_FALSE(sway_window_of(session, game.pid).focused) << "the resize focused the game";
        ASSERT_NO_FATAL_FAILURE(still_runs_after(resize));
    }
}

// The player leaves the window and comes back: the game pauses as P pauses it, the piece stays
// where it was while they are away and after, and P resumes the game. Sway says nothing of a
// window on another workspace but that it lost the keyboard. The other window is a second game,
// started before any key is typed (see start_game), and put beside the first. Either window
// taking the focus pauses the game in the other, so each way of leaving starts a new game.
class LeavingTheWindow : public WaylandWindow {
protected:
    void TearDown() override {
        stop_child(other);
        WaylandWindow::TearDown();
    }

    void start_both_games() {
        ASSERT_NO_FATAL_FAILURE(start_game(FLOATING));
        EnvEdits edits = wayland_client_env(session);
        edits.insert(edits.end(), {{"SDL_VIDEODRIVER", "wayland"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        other = start_child({"setpriv", "--pdeathsig", "TERM", QUARANTILE_BINARY}, edits, session.folder, "other");
        ASSERT_GT(other.pid, 0);
        ASSERT_TRUE(wait_until(WINDOW_DEADLINE, [&] { return sway_window_of(session, other.pid).found; }))
            << "no window for the other game";
        ASSERT_TRUE(sway_command(session, select(game) + " move position 0 0"));
        ASSERT_TRUE(sway_command(session, select(other) + " move position 900 0"));
        ASSERT_TRUE(window_becomes(LAYOUTS[0].window_w, LAYOUTS[0].window_h));
    }

    static std::string select(const Child& child) { return "[pid=" + std::to_string(child.pid) + "]"; }

    bool take_shot() {
        window = sway_window_of(session, game.pid);
        return wayland_screenshot(session, window, shot) && shot.width == LAYOUTS[0].window_w * OUTPUT_SCALE;
    }

    std::vector<int32_t> cells() const { return board_reading::faction_cells(shot, OUTPUT_SCALE); }

    std::vector<int32_t> piece_with_game_stopped() {
        const std::vector<int32_t> seen = board_reading::piece_with_game_stopped(
            game.pid, milliseconds(20000), [&] { return take_shot(); }, shot, OUTPUT_SCALE);
        EXPECT_TRUE(board_reading::piece_clear(seen)) << "the piece never stood clear of the HALT box's place";
        return seen;
    }

    bool halt_box_is(bool up) {
        return wait_until(CHANGE_DEADLINE,
                          [&] { return take_shot() && board_reading::halt_box_shown(shot, OUTPUT_SCALE) == up; });
    }

    Child other;
};

TEST_F(LeavingTheWindow, PausesTheGameUntilThePlayerPressesP) {
    ASSERT_NO_FATAL_FAILURE(start_both_games());
    const milliseconds away(3000);
    const struct {
        const char* name;
        std::string leave;
        std::string come_back;
        bool seen_while_away;
    } ways[] = {
        {"focus to another window", select(other) + " focus", select(game) + " focus", true},
        {"another workspace", "workspace 2", "workspace 1", false},
        {"the scratchpad", select(game) + " move scratchpad", select(game) + " scratchpad show", false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // A new game on an empty board, so that the only cells in colour are the piece's.
        ASSERT_TRUE(sway_command(session, select(game) + " focus"));
        ASSERT_NO_FATAL_FAILURE(press("n"));
        const std::vector<int32_t> before = piece_with_game_stopped();
        ASSERT_FALSE(HasFailure());
        const bool left = sway_command(session, way.leave);
        kill(game.pid, SIGCONT);
        ASSERT_TRUE(left) << "could not leave the window";
        if (way.seen_while_away) {
            EXPECT_TRUE(halt_box_is(true)) << "no HALT box while the player is away";
            std::this_thread::sleep_for(away);
        } else {
            // Sway tells the game nothing but the lost focus: after a quarter second or so of
            // presents that nobody takes, the game draws a frame now and then only.
            std::this_thread::sleep_for(away / 3);
            const double share = core_share_over(game.pid, away);
            EXPECT_GE(share, 0);
            EXPECT_LT(share, WAITING_SHARE) << "the game draws while nobody sees it";
        }
        ASSERT_TRUE(sway_command(session, way.come_back));
        ASSERT_TRUE(sway_command(session, select(game) + " focus"));
        // grim's shots come too slowly to count frames, but a game drawn every pass takes far
        // more of a core than one waiting for the compositor.
        EXPECT_GE(core_share_over(game.pid, milliseconds(1000)), WAITING_SHARE)
            << "not drawn every pass on coming back";
        EXPECT_TRUE(halt_box_is(true)) << "no HALT box on coming back";
        const std::vector<int32_t> back = cells();
        EXPECT_TRUE(board_reading::at_most_one_step(before, back))
            << "the piece moved while the player was away: " << before.size() << " cells before, " << back.size()
            << " after";
        std::this_thread::sleep_for(away / 3);
        ASSERT_TRUE(take_shot());
        EXPECT_EQ(cells(), back) << "the piece moves in the paused game";

        ASSERT_NO_FATAL_FAILURE(press("p"));
        EXPECT_TRUE(halt_box_is(false)) << "P did not resume the game";
        EXPECT_TRUE(wait_until(CHANGE_DEADLINE, [&] { return take_shot() && cells() != back; }))
            << "the piece does not fall after P";
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

// Outputs of 144 and 60 Hz side by side, of one size and scale. The out-of-sight rule takes a
// present as slow by the refresh of the window's display (a frame-callback wait of SDL 2.30 and
// later is 50 ms at 60 Hz, 20 at 144): the game reads it again as it moves. On each output, left
// visible beside the player's (focus on the other output) it draws every pass, however tight the
// mark; out of sight there (another workspace on its output) it waits.
class AcrossRefreshRates : public WaylandWindow {};

struct RefreshOutput {
    const char* name;
    int32_t x;  // in layout units
    int32_t hz;
};

TEST_F(AcrossRefreshRates, EachOutputsRefreshJudgesTheWindowOnIt) {
    ASSERT_NO_FATAL_FAILURE(start_game(FLOATING));
    const std::string mode = std::to_string(OUTPUT_W * OUTPUT_SCALE) + "x" + std::to_string(OUTPUT_H * OUTPUT_SCALE);
    ASSERT_TRUE(sway_command(session, "create_output"));
    ASSERT_TRUE(sway_command(session,
                             "output HEADLESS-2 mode " + mode + "@60Hz scale " + std::to_string(OUTPUT_SCALE) +
                                 " pos " + std::to_string(OUTPUT_W) + " 0"));
    // sway lays a new output out first and moves the others along.
    ASSERT_TRUE(sway_command(session, "output HEADLESS-1 mode " + mode + "@144Hz pos 0 0"));
    const RefreshOutput outputs[] = {{"HEADLESS-2", OUTPUT_W, 60}, {"HEADLESS-1", 0, 144}};
    const std::string select = "[pid=" + std::to_string(game.pid) + "]";
    const milliseconds notice(1000);
    const milliseconds span(2000);
    for (size_t i = 0; i < 2; ++i) {
        const RefreshOutput& here = outputs[i];
        const RefreshOutput& other = outputs[1 - i];
        SCOPED_TRACE(std::string(here.name) + " at " + std::to_string(here.hz) + " Hz");
        ASSERT_TRUE(sway_command(session, select + " move container to output " + here.name));
        ASSERT_TRUE(wait_until(CHANGE_DEADLINE,
                               [&] {
                                   window = sway_window_of(session, game.pid);
                                   return window.found && window.x >= here.x && window.x < here.x + OUTPUT_W;
                               }))
            << "the window did not move to " << here.name << ": it is at x " << window.x;
        ASSERT_TRUE(sway_command(session, "focus output " + std::string(other.name)));
        std::this_thread::sleep_for(notice);
        EXPECT_GE(core_share_over(game.pid, span), WAITING_SHARE) << "a visible window judged unseen";
        ASSERT_TRUE(sway_command(session, "focus output " + std::string(here.name)));
        ASSERT_TRUE(sway_command(session, "workspace 9"));
        std::this_thread::sleep_for(notice);
        const double share = core_share_over(game.pid, span);
        EXPECT_GE(share, 0);
        EXPECT_LT(share, WAITING_SHARE) << "the game draws while nobody sees it";
        ASSERT_TRUE(sway_command(session, "workspace back_and_forth"));
        ASSERT_TRUE(sway_command(session, select + " focus"));
        still_runs_after("a move");
    }
    ASSERT_NO_FATAL_FAILURE(quit_with_escape());
}

}  // namespace
