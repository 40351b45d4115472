// SPDX-License-Identifier: MIT
// After the first frame the program must not touch the heap again: neither the frame,
// nor a tick, nor a key. On SDL 2 the whole process is counted, SDL included.
// Under sdl2-compat, SDL 3's software renderer allocates a scratch surface for every
// blended shape it fills, thousands a frame for the scanlines, which no drawing of ours
// can avoid. There the blocks that SDL 3's own code asks the C library for are set aside,
// SDL_malloc among them whoever called it, and every other allocation still counts: the
// game's own, and the C++ library's on its behalf. The game's code is the same on every
// SDL, so SDL 2's full count keeps covering an SDL_malloc of ours. libxcb's blocks are set
// aside the same way: each reply of the X11 window watch is one, which the game frees at once
// (tests/e2e/x11_watch_test.cpp counts the watch's rounds).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "app/allocation/count_allocations.h"
#include "app/app.h"
#include "app/keyboard.h"
#include "app/layout.h"
#include "desktop/frame_fit.h"
#include "game/game.h"
#include "render/render.h"

namespace {

void* volatile sink;

struct AllocationCase {
    const char* name;
    void (*allocate)();
};

// Proves the counter sees each way in, so that a zero below means something.
constexpr AllocationCase ALLOCATION_CASES[] = {
    {"malloc",
     [] {
         sink = malloc(24);
         free(sink);
     }},
    {"calloc",
     [] {
         sink = calloc(3, 8);
         free(sink);
     }},
    {"realloc",
     [] {
         sink = realloc(nullptr, 24);
         sink = realloc(sink, 4096);
         free(sink);
     }},
    {"operator new",
     [] {
         sink = new int(7);
         delete static_cast<int*>(sink);
     }},
    {"operator new[]",
     [] {
         sink = new int[7];
         delete[] static_cast<int*>(sink);
     }},
};

TEST(AllocationCounter, SeesEveryAllocator) {
    for (const AllocationCase& c : ALLOCATION_CASES) {
        start_counting_allocations();
        c.allocate();
        EXPECT_GE(stop_counting_allocations(), 1) << c.name;
    }
}

// A connection on no socket: libxcb allocates its record, fails and frees it, with no other
// library in between.
TEST(AllocationCounter, SetsLibxcbsBlocksAsideAndCountsOursBesideThem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator hook does not see who asks";
#endif
    ASSERT_TRUE(excusing_xcb()) << "libxcb's code not found among the libraries loaded";
    start_counting_allocations();
    xcb_disconnect(xcb_connect_to_fd(-1, nullptr));
    sink = malloc(24);
    free(sink);
    sink = new int(7);
    delete static_cast<int*>(sink);
    EXPECT_EQ(stop_counting_allocations(), 2) << "the test's malloc and new";
    EXPECT_GE(excused_allocations(), 1) << "libxcb's record";
}

// Mostly keys of play, so that games last long enough to flash and settle; now and then
// one of the others, every bound key among them, and keys that do nothing.
constexpr SDL_Keycode PLAY_KEYS[] = {
    SDLK_RETURN,
    SDLK_KP_ENTER,
    SDLK_SPACE,
    SDLK_r,
    SDLK_z,
    SDLK_a,
    SDLK_d,
    SDLK_LEFT,
    SDLK_RIGHT,
    SDLK_UP,
    SDLK_DOWN,
};
constexpr SDL_Keycode OTHER_KEYS[] = {
    SDLK_c,
    SDLK_f,
    SDLK_h,
    SDLK_F1,
    SDLK_n,
    SDLK_p,
    SDLK_1,
    SDLK_2,
    SDLK_3,
    SDLK_ESCAPE,
    SDLK_q,
    SDLK_TAB,
    SDLK_LSHIFT,
    SDLK_KP_1,
};

template <size_t N>
SDL_Keycode pick(const SDL_Keycode (&keys)[N], std::mt19937& rng) {
    return keys[rng() % N];
}

// The key as SDL reports it: a letter on its US place, there as a Cyrillic letter while the App
// has the layout non-Latin, and every other key without a place.
SDL_Keysym keysym_of(SDL_Keycode key, uint8_t non_latin_layout) {
    SDL_Keysym keysym = {SDL_SCANCODE_UNKNOWN, key, KMOD_NONE, 0};
    if (key < SDLK_a || key > SDLK_z) return keysym;
    keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - SDLK_a));
    if (non_latin_layout) keysym.sym = 0x430 + (key - SDLK_a);
    return keysym;
}

struct Counts {
    int64_t frames;
    int64_t ticks;
    int64_t keys;
    int64_t excused;
};

template <typename Work>
void counted(int64_t& total, int64_t& excused, Work work) {
    start_counting_allocations();
    work();
    total += stop_counting_allocations();
    excused += excused_allocations();
}

class NoAllocation : public testing::Test {
protected:
    void SetUp() override {
        // An output larger than every layout, as a tile gives, in an X11 window's format: every
        // frame is copied through the filter, the path that could need SDL's scratch surfaces.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 900, 1000, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        app = App{};
        game_init(app.game, 32);
        srand(5);
        game_init(app.game, 32);
        compute_layout(app);
        app.renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(app.renderer, nullptr) << SDL_GetError();
        SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_NONE);
        // Without a window SDL_SetWindowSize fails, and SDL allocates its per-thread error
        // text on the first failure: let that happen here, as the size keys would.
        app.frame.texture = create_frame_target(app.renderer, surface->format->format);
        ASSERT_NE(app.frame.texture, nullptr) << SDL_GetError();
        apply_layout(app);
    }

    void TearDown() override {
        if (app.renderer) SDL_DestroyRenderer(app.renderer);
        if (surface) SDL_FreeSurface(surface);
    }

    static App app;
    SDL_Surface* surface = nullptr;
};

App NoAllocation::app;

// Passes of the main loop without its window: a few keys, the repeat, the ticks due
// and a frame, for every size, phase and overlay that random keys reach.
TEST_F(NoAllocation, AfterTheFirstFrame) {
    render_frame(app);

    std::mt19937 rng(99);
    Counts counts{};
    int64_t frames = 0;
    int64_t keys = 0;
    uint32_t phases_drawn = 0;
    uint32_t sizes_drawn = 0;
    bool help_drawn = false;
    int64_t ticks = 0;
    uint32_t now = 1000;
    uint32_t anchor = now;
    for (int pass = 0; pass < 1200; ++pass) {
        counted(counts.keys, counts.excused, [&] {
            if (pass % 100 == 0) {
                read_keymap(app);
                app.letters.non_latin_layout = static_cast<uint8_t>(pass / 100 % 2);
            }
            const int presses = static_cast<int>(rng() % 6);
            for (int i = 0; i < presses; ++i) {
                const SDL_Keycode key = rng() % 16 ? pick(PLAY_KEYS, rng) : pick(OTHER_KEYS, rng);
                const SDL_Keysym keysym = keysym_of(key, app.letters.non_latin_layout);
                if (rng() % 3) {
                    on_key_down(app, keysym);
                } else {
                    on_key_up(app, keysym);
                }
                ++keys;
            }
            repeat_held_keys(app, now);
        });
        counted(counts.ticks, counts.excused, [&] { ticks += run_due_ticks(app, now, anchor); });
        counted(counts.frames, counts.excused, [&] { render_frame(app); });
        ++frames;
        phases_drawn |= 1u << app.game.phase;
        sizes_drawn |= 1u << (app.game.size / 16);
        help_drawn = help_drawn || app.game.help_shown;
        // Mostly steady passes, now and then a stall that the tick rule cuts to four ticks.
        now += rng() % 4 ? 16 + rng() % 200 : 300;
    }

    if (excusing_sdl3()) {
        RecordProperty("excused_sdl3_allocations", std::to_string(counts.excused));
        printf("set aside %lld allocations by SDL 3's own code\n", static_cast<long long>(counts.excused));
    }
    EXPECT_EQ(counts.keys, 0) << "allocations during " << keys << " key events";
    EXPECT_EQ(counts.ticks, 0) << "allocations during " << ticks << " ticks";
    EXPECT_EQ(counts.frames, 0) << "allocations during " << frames << " frames";
    // Enough of each, and frames of every phase, every board size and the help.
    EXPECT_GE(ticks, 2000);
    EXPECT_GE(keys, 2000);
    EXPECT_EQ(phases_drawn, 0b11111u);
    EXPECT_EQ(sizes_drawn, (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_TRUE(help_drawn);
}

// Passes of a minimised window: the drain, with the window events that come and go while it
// is hidden, the ticks, and the wait for SDL's next event, here on the dummy driver, which
// cannot wait and so pumps its queue every millisecond of the wait.
TEST(NoAllocationWhileHidden, DrainsTicksAndWaits) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* const window = SDL_CreateWindow("hidden", 0, 0, 664, 764, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    App app = {};
    srand(5);
    game_init(app.game, 32);
    compute_layout(app);
    // Passes with nothing new, whose waits run to their end, between passes with an event.
    constexpr uint8_t NOTHING = SDL_WINDOWEVENT_NONE;
    const uint8_t comings_and_goings[] = {
        SDL_WINDOWEVENT_FOCUS_LOST, NOTHING, SDL_WINDOWEVENT_LEAVE, NOTHING, SDL_WINDOWEVENT_MOVED, NOTHING};
    uint32_t now = 1000;
    uint32_t anchor = now;
    const auto push = [&](uint8_t what) {
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&event);
    };
    const auto pass = [&](uint8_t what) {
        if (what != NOTHING) push(what);
        drain_events(app);
        now += HIDDEN_WAIT_MS;
        repeat_held_keys(app, now);
        run_due_ticks(app, now, anchor);
        SDL_WaitEventTimeout(nullptr, HIDDEN_WAIT_MS);
    };
    pass(SDL_WINDOWEVENT_MINIMIZED);
    for (const uint8_t what : comings_and_goings) pass(what);
    ASSERT_EQ(app.sight.hidden, 1);
    // SDL keeps the entries of its queue once made; how many these passes hold at once depends
    // on the timing of the waits, so more than they ever hold are made here first. A wait that
    // polls (SDL 2 on the dummy driver) leaves a sentinel in the queue each time it pumps, at
    // most once a millisecond, and the next drain takes them all out: the deepest queue is a
    // wait's worth of sentinels and the few events of a pass.
    constexpr int32_t DEEPEST_QUEUE = 2 * HIDDEN_WAIT_MS + 16;
    for (int32_t i = 0; i < DEEPEST_QUEUE; ++i) push(SDL_WINDOWEVENT_MOVED);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    int64_t total = 0;
    int64_t excused = 0;
    counted(total, excused, [&] {
        for (int round = 0; round < 2; ++round) {
            for (const uint8_t what : comings_and_goings) pass(what);
        }
    });
    EXPECT_EQ(total, 0) << "allocations in 12 hidden passes";
    EXPECT_EQ(app.sight.hidden, 1);
    EXPECT_EQ(app.game.phase, PHASE_HALT);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
