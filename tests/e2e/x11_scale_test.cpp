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

#include "frame_checks.h"
#include "x_session.h"

namespace {

using namespace frame_checks;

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

class DesktopScale : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { reference = take_reference(); }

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
        EXPECT_TRUE(frame_fills(server.connection, window, shot, w, h));
        EXPECT_TRUE(board_edge_is_drawn_at(server.connection, window, shot, board, w, h, c.scale));
        if (c.scale > 0 && board.layout_w == BOARDS[0].layout_w) {
            EXPECT_TRUE(still_rows_are_the_one_to_one_frame(server.connection, window, shot, reference, c.scale));
        }
    }
    ASSERT_NO_FATAL_FAILURE(press("Escape"));
    ASSERT_TRUE(wait_for_exit(game, START_DEADLINE));
    EXPECT_EQ(exit_status(game), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, DesktopScale, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
