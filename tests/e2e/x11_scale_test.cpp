// SPDX-License-Identifier: MIT
// The real game under openbox on a 4K screen whose desktop asks for a scale, through each of
// the places an X11 desktop says it: the Xft.dpi resource as xrdb sets it, an XSETTINGS
// manager (xsettingsd) and GDK_SCALE. The window opens at the layout's size times the scale
// for every board; at a whole-number scale the frame is the 1:1 frame pixel for pixel, at any
// other it is filtered.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <array>
#include <fstream>
#include <ostream>
#include <sstream>

#include "frame_colours.h"
#include "x_session.h"

static std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace {

const milliseconds START_DEADLINE(10000);
const milliseconds CHANGE_DEADLINE(5000);

constexpr int32_t BOARD_X = 12;
constexpr int32_t BOARD_Y = 84;
// Rows of the frame that no game changes: the header above its readouts, and the key hint.
constexpr int32_t STILL_HEADER_ROWS = 40;
constexpr int32_t STILL_FOOTER_ROWS = 24;

struct Board {
    const char* key;  // the key that selects it; the game starts on the first
    int32_t layout_w;
    int32_t layout_h;
    int32_t board_px;
};
constexpr Board BOARDS[] = {{"1", 664, 764, 640}, {"2", 744, 844, 720}, {"3", 728, 828, 704}, {"1", 664, 764, 640}};
constexpr size_t STEPS = sizeof BOARDS / sizeof BOARDS[0];

// The window's inside after each step.
struct WindowSizes {
    int32_t at[STEPS][2];
};

struct Case {
    const char* name;
    const char* screen;     // Xvfb's geometry
    const char* resources;  // the root window's resource string, as xrdb leaves it; none if null
    const char* xsettings;  // xsettingsd's configuration; no manager if null
    const char* gdk_scale;  // unset if null
    int32_t scale;          // a whole-number scale the frame shows at, pixel for pixel; 0 for another
    WindowSizes window;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr const char* SCREEN_4K = "3840x2160x24";
constexpr WindowSizes AT_2 = {{{1328, 1528}, {1488, 1688}, {1456, 1656}, {1328, 1528}}};
constexpr WindowSizes AT_1_5 = {{{996, 1146}, {1116, 1266}, {1092, 1242}, {996, 1146}}};
constexpr WindowSizes AT_1 = {{{664, 764}, {744, 844}, {728, 828}, {664, 764}}};
// Twice the layout under openbox's title bar, which Xft.dpi 192 makes 32 pixels high, on 1920 x 1200.
constexpr WindowSizes FITTED_AT_2 = {{{1014, 1167}, {1028, 1167}, {1026, 1167}, {1014, 1167}}};

const Case CASES[] = {
    {"XftDpi192", SCREEN_4K, "Xft.dpi:\t192\n", nullptr, nullptr, 2, AT_2},
    {"XsettingsScalingFactor2", SCREEN_4K, nullptr, "Gdk/WindowScalingFactor 2\n", nullptr, 2, AT_2},
    {"GdkScale2", SCREEN_4K, nullptr, nullptr, "2", 2, AT_2},
    {"XftDpi144", SCREEN_4K, "Xft.dpi:\t144\n", nullptr, nullptr, 0, AT_1_5},
    {"XsettingsXftDpi144", SCREEN_4K, nullptr, "Xft/DPI 147456\n", nullptr, 0, AT_1_5},
    {"NoSetting", SCREEN_4K, nullptr, nullptr, nullptr, 1, AT_1},
    {"ScaleOf1", SCREEN_4K, "Xft.dpi:\t96\n", nullptr, nullptr, 1, AT_1},
    {"NonsenseEverywhere", SCREEN_4K, "Xft.dpi:\t0\n", "Gdk/WindowScalingFactor 0\n", "abc", 1, AT_1},
    // A window scale above 1 comes first, GDK_SCALE before XSETTINGS; then the text density.
    {"WindowScaleBeforeXftDpi", SCREEN_4K, "Xft.dpi:\t144\n", "Gdk/WindowScalingFactor 2\n", nullptr, 2, AT_2},
    {"GdkScaleBeforeXsettings", SCREEN_4K, nullptr, "Gdk/WindowScalingFactor 3\n", "2", 2, AT_2},
    {"XftDpiNearAWholeNumber", SCREEN_4K, "Xft.dpi:\t200\n", nullptr, nullptr, 2, AT_2},
    // Twice the layout does not fit: the largest size of its proportions that does, filtered.
    {"XftDpi192On1920x1200", "1920x1200x24", "Xft.dpi:\t192\n", nullptr, nullptr, 0, FITTED_AT_2},
};

// The 1:1 frame's still rows of the 32 board, in each scanline phase (which of every two rows
// is dimmed: the first or the second).
struct Reference {
    std::array<Shot, 2> phase;
    std::array<bool, 2> taken = {false, false};
};

bool is_still_row(int32_t y, int32_t layout_h) { return y < STILL_HEADER_ROWS || y >= layout_h - STILL_FOOTER_ROWS; }

// The dimmed one of a frame's first two rows tells its phase.
int32_t phase_of(const Shot& shot, int32_t scale) {
    const auto lightness = [&](int32_t y) { return shot.at(0, y).r + shot.at(0, y).g + shot.at(0, y).b; };
    const int32_t first = lightness(0);
    const int32_t second = lightness(scale);
    if (first == second) return -1;
    return first < second ? 0 : 1;
}

class DesktopScale : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { take_reference(); }

    // The game drawn 1:1 in a private Xvfb with nothing that asks for a scale.
    static void take_reference() {
        XServer server;
        if (!start_x_server(server, "1920x1200x24")) return;
        const std::string folder = make_temp_folder();
        Child game = start_child({QUARANTILE_BINARY},
                                 {{"DISPLAY", server.display},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"WAYLAND_DISPLAY", std::nullopt},
                                  {"GDK_SCALE", std::nullopt},
                                  {"ASAN_OPTIONS", "detect_leaks=0"}},
                                 folder,
                                 "one-to-one");
        Window w = 0;
        const bool shown = wait_until(START_DEADLINE, [&] {
            w = find_window_of(server.connection, game.pid);
            return w != 0 && shows_the_game(server.connection, w);
        });
        Shot shot;
        const bool both = shown && wait_until(CHANGE_DEADLINE, [&] {
                              if (!screenshot(server.connection, w, shot) || shot.width != BOARDS[0].layout_w ||
                                  shot.height != BOARDS[0].layout_h)
                                  return false;
                              const int32_t phase = phase_of(shot, 1);
                              if (phase < 0) return false;
                              reference.phase[phase] = shot;
                              reference.taken[phase] = true;
                              return reference.taken[0] && reference.taken[1];
                          });
        if (!both) reference.taken = {false, false};
        stop_child(game);
        stop_x_server(server);
        remove_folder(folder);
    }

    void SetUp() override {
        ASSERT_TRUE(reference.taken[0] && reference.taken[1]) << "no 1:1 frame in each scanline phase";
        const Case& c = GetParam();
        ASSERT_TRUE(start_x_server(server, c.screen)) << "Xvfb did not start";
        folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
        if (c.resources != nullptr) set_resources(c.resources);
        if (c.xsettings != nullptr) {
            ASSERT_NO_FATAL_FAILURE(start_settings_manager(c.xsettings));
        }
        ASSERT_TRUE(start_window_manager(server, manager)) << "openbox did not start: " << read_file(manager.err_path);
    }
    void TearDown() override {
        stop_child(game);
        stop_child(manager);
        stop_child(settings);
        stop_x_server(server);
        remove_folder(folder);
    }

    // What `xrdb -load` does: the whole resource string on the root window.
    void set_resources(const char* resources) {
        Display* const d = server.connection;
        XChangeProperty(d,
                        DefaultRootWindow(d),
                        XA_RESOURCE_MANAGER,
                        XA_STRING,
                        8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources),
                        static_cast<int>(strlen(resources)));
        XSync(d, False);
    }

    // Ready once it owns the settings selection of screen 0.
    void start_settings_manager(const char* configuration) {
        const std::string path = folder + "/xsettingsd.conf";
        std::ofstream(path) << configuration;
        settings = start_child({"xsettingsd", "--config", path}, {{"DISPLAY", server.display}}, folder, "xsettingsd");
        ASSERT_GT(settings.pid, 0);
        const Atom selection = XInternAtom(server.connection, "_XSETTINGS_S0", False);
        ASSERT_TRUE(
            wait_until(START_DEADLINE, [&] { return XGetSelectionOwner(server.connection, selection) != None; }))
            << "xsettingsd took no settings selection: " << read_file(settings.err_path);
    }

    void start_game() {
        const Case& c = GetParam();
        EnvEdits env = {{"DISPLAY", server.display},
                        {"SDL_VIDEODRIVER", "x11"},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (c.gdk_scale != nullptr) {
            env.emplace_back("GDK_SCALE", c.gdk_scale);
        } else {
            env.emplace_back("GDK_SCALE", std::nullopt);
        }
        game = start_child({QUARANTILE_BINARY}, env, folder, "game");
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(wait_until(START_DEADLINE,
                               [&] {
                                   window = find_managed_window_of(server.connection, game.pid);
                                   return window != 0 && shows_the_game(server.connection, window);
                               }))
            << (window == 0 ? "no managed window for the game" : "the game never drew in its managed window")
            << "; stderr: " << read_file(game.err_path);
    }

    void press(const char* key) {
        ASSERT_EQ(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window), "key", key},
                              {{"DISPLAY", server.display}},
                              CHANGE_DEADLINE),
                  0);
    }

    // The inside's size, with the whole decorated window on the screen.
    ::testing::AssertionResult settles(int32_t width, int32_t height) {
        int32_t w = 0, h = 0, x = 0, y = 0;
        FrameExtents e = {};
        int32_t screen_w = DisplayWidth(server.connection, 0);
        int32_t screen_h = DisplayHeight(server.connection, 0);
        const bool settled = wait_until(CHANGE_DEADLINE, [&] {
            if (!window_size(server.connection, window, w, h) || !window_origin(server.connection, window, x, y) ||
                !frame_extents(server.connection, window, e))
                return false;
            const bool inside =
                x - e.left >= 0 && y - e.top >= 0 && x + w + e.right <= screen_w && y + h + e.bottom <= screen_h;
            return w == width && h == height && inside;
        });
        if (settled) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "inside " << w << " x " << h << " at (" << x << ", " << y
                                             << "), wanted " << width << " x " << height << " within the screen";
    }

    // At a whole-number scale s, every pixel of the 1:1 frame's still rows is an s x s square
    // of exactly its colour.
    ::testing::AssertionResult still_rows_are_the_one_to_one_frame(int32_t scale) {
        std::string first_difference;
        const bool same = wait_until(CHANGE_DEADLINE, [&] {
            const Shot& first = reference.phase[0];
            if (!screenshot(server.connection, window, shot) || shot.width != first.width * scale ||
                shot.height != first.height * scale) {
                first_difference = "the window is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
                return false;
            }
            const int32_t phase = phase_of(shot, scale);
            if (phase < 0) return false;
            const Shot& one = reference.phase[phase];
            for (int32_t y = 0; y < one.height; ++y) {
                if (!is_still_row(y, one.height)) continue;
                for (int32_t x = 0; x < one.width; ++x) {
                    for (int32_t i = 0; i < scale * scale; ++i) {
                        const int32_t sx = x * scale + i % scale;
                        const int32_t sy = y * scale + i / scale;
                        if (shot.at(sx, sy) == one.at(x, y)) continue;
                        std::ostringstream text;
                        text << "at (" << sx << ", " << sy << ") " << shot.at(sx, sy) << ", the 1:1 frame has "
                             << one.at(x, y) << " at (" << x << ", " << y << ")";
                        first_difference = text.str();
                        return false;
                    }
                }
            }
            return true;
        });
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not the 1:1 frame scaled by " << scale << ": " << first_difference;
    }

    // Along a row across the board's left edge: at a whole-number scale s every pixel is the
    // window's background, the frame, the grid or the board's background (lit or dimmed), and
    // the one-pixel frame is s pixels wide; at any other, the filter blends the frame with what
    // lies beside it.
    ::testing::AssertionResult board_edge_is_drawn_at(const Board& board, int32_t w, int32_t h, int32_t scale) {
        const double s = std::min(static_cast<double>(w) / board.layout_w, static_cast<double>(h) / board.layout_h);
        const auto is = [](Rgb c, Rgb want) { return c == want || c == dimmed(want); };
        // Clear of the grid's rows.
        const int32_t y = static_cast<int32_t>((BOARD_Y + board.board_px / 2 + 5) * s);
        std::string row;
        const bool drawn = wait_until(CHANGE_DEADLINE, [&] {
            if (!screenshot(server.connection, window, shot) || shot.width != w || shot.height != h) return false;
            std::ostringstream seen;
            int32_t frame = 0;
            int32_t blends = 0;
            for (int32_t x = static_cast<int32_t>((BOARD_X - 4) * s); x < static_cast<int32_t>((BOARD_X + 3) * s);
                 ++x) {
                const Rgb c = shot.at(x, y);
                seen << " " << c;
                frame += is(c, BOARD_FRAME) ? 1 : 0;
                const bool pure = is(c, BACKGROUND) || is(c, BOARD_FRAME) || is(c, GRID) || is(c, BOARD_BACKGROUND);
                blends += pure ? 0 : 1;
            }
            row = seen.str();
            return scale > 0 ? blends == 0 && frame == scale : blends > 0;
        });
        if (drawn) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (scale > 0 ? "not sharp" : "not filtered")
                                             << " across the board's left edge, row " << y << ":" << row;
    }

    // The header band across the whole width, the window's background under the board.
    ::testing::AssertionResult frame_fills(int32_t w, int32_t h) {
        const bool fills = wait_until(CHANGE_DEADLINE, [&] {
            if (!screenshot(server.connection, window, shot) || shot.width != w || shot.height != h) return false;
            for (const int32_t x : {0, w / 2, w - 1}) {
                const double share = share_toward(shot.at(x, 2), BACKGROUND, PANEL);
                if (share < 0.5 || share > 1.1) return false;
            }
            return share_toward(shot.at(w / 2, h - 2), BACKGROUND, PANEL) < 0.5;
        });
        if (fills) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the header band does not span the window: " << shot.at(0, 2) << ", "
                                             << shot.at(w / 2, 2) << ", " << shot.at(w - 1, 2);
    }

    static inline Reference reference;
    XServer server;
    Child manager;
    Child settings;
    Child game;
    std::string folder;
    Window window = 0;
    Shot shot;
};

TEST_P(DesktopScale, EveryBoardOpensAtTheDesktopsScale) {
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_game());
    for (size_t i = 0; i < STEPS; ++i) {
        const Board& board = BOARDS[i];
        SCOPED_TRACE(std::string("step ") + std::to_string(i) + ", key " + board.key);
        if (i > 0) {
            ASSERT_NO_FATAL_FAILURE(press(board.key));
        }
        const int32_t w = c.window.at[i][0];
        const int32_t h = c.window.at[i][1];
        ASSERT_TRUE(settles(w, h));
        EXPECT_TRUE(frame_fills(w, h));
        EXPECT_TRUE(board_edge_is_drawn_at(board, w, h, c.scale));
        if (c.scale > 0 && board.layout_w == BOARDS[0].layout_w) {
            EXPECT_TRUE(still_rows_are_the_one_to_one_frame(c.scale));
        }
    }
    ASSERT_NO_FATAL_FAILURE(press("Escape"));
    ASSERT_TRUE(wait_for_exit(game, START_DEADLINE));
    EXPECT_EQ(exit_status(game), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, DesktopScale, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
