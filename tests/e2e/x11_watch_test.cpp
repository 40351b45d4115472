// SPDX-License-Identifier: MIT
// The game's own reading of its window's WM_STATE and map state, on the XCB connection it keeps
// for it, against real window managers, and that a reading allocates nothing of the game's own:
// XCB's replies are XCB's blocks, set aside by the counter, and freed at once.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/allocation/count_allocations.h"
#include "desktop/x11_watch.h"
#include "x11_desktops.h"
#include "x_session.h"

namespace {

const milliseconds DEADLINE(5000);

const char* const SCREEN = "1280x1024x24";

// Each case starts its own X server: a plain one, under openbox, or the suite's i3.
class WatchOnX11 : public ::testing::Test {
protected:
    void start_plain_server() { ASSERT_TRUE(start_x_server(session.server, SCREEN)) << "Xvfb did not start"; }

    void start_i3() {
        const std::string failed = start_x11_desktop(session, X11DesktopSetup{X11_I3, 0, 1, 0}, SCREEN);
        ASSERT_EQ(failed, "") << "i3";
    }

    void start_window() {
        SDL_setenv("DISPLAY", session.server.display.c_str(), 1);
        SDL_setenv("SDL_VIDEODRIVER", "x11", 1);
        // With no session bus named, libdbus would start one through this display and keep
        // it past the test's end, where LeakSanitizer counts it.
        SDL_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        sdl_window = SDL_CreateWindow("watched", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
        ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
        open_x11_window_watch(watch, sdl_window);
        ASSERT_EQ(watch.open, 1);
    }

    void TearDown() override {
        close_x11_window_watch(watch);
        if (sdl_window != nullptr) SDL_DestroyWindow(sdl_window);
        SDL_Quit();
        stop_child(manager);
        stop_x11_desktop(session);
    }

    // One reading as the game's passes make it: asked on one, taken on a later one.
    X11Sight read_sight() {
        X11Sight sight = {STATE_UNKNOWN, STATE_UNKNOWN};
        if (!ask_x11_sight(watch, SDL_GetTicks())) return sight;
        wait_until(DEADLINE, [&] { return take_x11_sight(watch, SDL_GetTicks(), sight); });
        return sight;
    }

    // SDL's queue is emptied as the game's loop empties it, while the state settles.
    bool sight_becomes(X11Sight want) {
        return wait_until(DEADLINE, [&] {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            last = read_sight();
            return last.wm_state == want.wm_state && last.map_state == want.map_state;
        });
    }

    // Counts the allocations of `work`, libxcb's set aside: none may be the game's, and the
    // replies must have been libxcb's blocks. The sanitizer's hook cannot tell whose a block is,
    // and counts every one.
    template <typename Work>
    void expect_none_of_ours(const char* what, Work work) {
        start_counting_allocations();
        work();
        const int64_t ours = stop_counting_allocations();
#if defined(__SANITIZE_ADDRESS__)
        printf("libxcb's blocks cannot be set aside under the sanitizer: %s not counted\n", what);
        return;
#endif
        ASSERT_TRUE(excusing_xcb()) << "libxcb's code not found among the libraries loaded";
        EXPECT_EQ(ours, 0) << "allocations in " << what;
        EXPECT_GT(excused_allocations(), 0) << "no reply of libxcb's in " << what;
    }

    bool xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_command(argv, {{"DISPLAY", session.server.display}}, DEADLINE) == 0;
    }

    X11DesktopSession session;
    Child manager;  // openbox
    SDL_Window* sdl_window = nullptr;
    X11WindowWatch watch = {};
    X11Sight last = {};
};

TEST_F(WatchOnX11, ReadsOpenboxsDesktopsWithoutAllocating) {
    ASSERT_NO_FATAL_FAILURE(start_plain_server());
    ASSERT_TRUE(start_window_manager(session.server, manager));
    ASSERT_NO_FATAL_FAILURE(start_window());
    EXPECT_TRUE(sight_becomes({WM_STATE_NORMAL, MAP_STATE_VIEWABLE})) << last.wm_state << " " << last.map_state;
    EXPECT_FALSE(x11_unseen(last));

    // The counter sees this binary's allocations.
    start_counting_allocations();
    void* volatile block = malloc(16);
    free(block);
    EXPECT_GE(stop_counting_allocations(), 1);
    expect_none_of_ours("50 readings", [&] {
        for (int i = 0; i < 50; ++i) last = read_sight();
    });
    EXPECT_EQ(last.wm_state, WM_STATE_NORMAL);

    // Openbox unmaps a window of another desktop and keeps it iconic.
    ASSERT_TRUE(xdotool({"set_desktop", "1"}));
    EXPECT_TRUE(sight_becomes({WM_STATE_ICONIC, MAP_STATE_UNMAPPED})) << last.wm_state << " " << last.map_state;
    EXPECT_TRUE(x11_unseen(last));
    ASSERT_TRUE(xdotool({"set_desktop", "0"}));
    EXPECT_TRUE(sight_becomes({WM_STATE_NORMAL, MAP_STATE_VIEWABLE})) << last.wm_state << " " << last.map_state;
    EXPECT_EQ(watch.open, 1);
}

TEST_F(WatchOnX11, ReadsI3sWorkspaceAsWithdrawnAndUnviewable) {
    ASSERT_NO_FATAL_FAILURE(start_i3());
    ASSERT_NO_FATAL_FAILURE(start_window());
    EXPECT_TRUE(sight_becomes({WM_STATE_NORMAL, MAP_STATE_VIEWABLE})) << last.wm_state << " " << last.map_state;
    ASSERT_TRUE(switch_workspace(session, 1));
    EXPECT_TRUE(sight_becomes({WM_STATE_WITHDRAWN, MAP_STATE_UNVIEWABLE})) << last.wm_state << " " << last.map_state;
    expect_none_of_ours("50 readings", [&] {
        for (int i = 0; i < 50; ++i) last = read_sight();
    });
    EXPECT_TRUE(x11_unseen(last));
    ASSERT_TRUE(switch_workspace(session, 0));
    EXPECT_TRUE(sight_becomes({WM_STATE_NORMAL, MAP_STATE_VIEWABLE})) << last.wm_state << " " << last.map_state;
}

// i3 keeps a tiled window at its tile's size, which SDL does not hear of: the follow tells SDL
// the real size, and none of its rounds (two requests, then the two events) allocates.
TEST_F(WatchOnX11, FollowsI3sTileWithoutAllocating) {
    ASSERT_NO_FATAL_FAILURE(start_i3());
    ASSERT_NO_FATAL_FAILURE(start_window());
    SDL_SysWMinfo info;
    SDL_GetVersion(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(sdl_window, &info), SDL_TRUE) << SDL_GetError();
    const Window xwindow = info.info.x11.window;
    EXPECT_TRUE(sight_becomes({WM_STATE_NORMAL, MAP_STATE_VIEWABLE})) << last.wm_state << " " << last.map_state;
    ASSERT_TRUE(tile_window(session, xwindow));
    XWindowAttributes tile = {};
    ASSERT_TRUE(wait_until(DEADLINE, [&] {
        return XGetWindowAttributes(session.server.connection, xwindow, &tile) != 0 && tile.width != 320;
    })) << "i3 did not tile the window";

    // SDL's events are left unread, so that SDL keeps its size and every round does all it does.
    const auto follow_round = [&] {
        if (!ask_x11_window_size(watch, sdl_window, SDL_GetTicks())) return false;
        bool told = false;
        wait_until(DEADLINE, [&] {
            told = follow_x11_window_size(watch, sdl_window, SDL_GetTicks());
            return told || !watch.size.owed;
        });
        return told;
    };
    int told = 0;
    expect_none_of_ours("20 rounds", [&] {
        for (int i = 0; i < 20; ++i) told += follow_round() ? 1 : 0;
    });
    EXPECT_EQ(told, 20) << "rounds that told SDL of the tile";
    int w = 0;
    int h = 0;
    EXPECT_TRUE(wait_until(DEADLINE,
                           [&] {
                               SDL_PumpEvents();
                               SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
                               SDL_GetWindowSize(sdl_window, &w, &h);
                               return w == tile.width && h == tile.height;
                           }))
        << "SDL holds " << w << "x" << h << ", the tile is " << tile.width << "x" << tile.height;
    EXPECT_FALSE(follow_round()) << "told again once SDL has the size";
    EXPECT_EQ(watch.open, 1);
}

// Without a window manager there is no WM_STATE; a window gone leaves an error, not a hang,
// and the watch reads on.
TEST_F(WatchOnX11, AWindowWithoutStateOrGoneReadsAsUnknown) {
    ASSERT_NO_FATAL_FAILURE(start_plain_server());
    ASSERT_NO_FATAL_FAILURE(start_window());
    EXPECT_TRUE(sight_becomes({STATE_UNKNOWN, MAP_STATE_VIEWABLE})) << last.wm_state << " " << last.map_state;
    const uint32_t real = watch.window;
    watch.window = 0x1fffffff;
    last = read_sight();
    EXPECT_EQ(last.wm_state, STATE_UNKNOWN);
    EXPECT_EQ(last.map_state, STATE_UNKNOWN);
    EXPECT_EQ(watch.open, 1) << "an error reply closed the watch";
    watch.window = real;
    EXPECT_TRUE(sight_becomes({STATE_UNKNOWN, MAP_STATE_VIEWABLE}));
}

}  // namespace
