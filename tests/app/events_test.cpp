// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/playing_app.h"
#include "desktop/sight.h"
#include "desktop/window_fit.h"

namespace {

// SDL's own queue on the dummy video driver, which needs no display.
class EventDrain : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << "SDL_Init: " << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_Quit(); }
};

struct QueuedEvent {
    uint32_t type;
    SDL_Keycode key;
    uint8_t repeat;
    uint8_t window_event = 0;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
};

// SDL tells each window event's window by its ID; with none given, the event is of no window SDL made.
void push(const QueuedEvent& queued, SDL_Window* const window = nullptr) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = queued.type;
    event.window.event = queued.window_event;
    if (window != nullptr) event.window.windowID = SDL_GetWindowID(window);
    if (queued.type == SDL_KEYDOWN || queued.type == SDL_KEYUP) {
        event.key.state = queued.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = queued.repeat;
        event.key.keysym.sym = queued.key;
        event.key.keysym.scancode = queued.scancode;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << "SDL_PushEvent: " << SDL_GetError();
}

void expect_unchanged(const App& before, const App& after) { EXPECT_EQ(memcmp(&before, &after, sizeof after), 0); }

void expect_one_drop(const App& before, const App& after) {
    EXPECT_EQ(after.game.threat, before.game.threat + 1);
    EXPECT_EQ(occupied_cells(after.game), occupied_cells(before.game) + 4);
}

struct Case {
    const char* name;
    QueuedEvent events[4];
    int32_t event_count;
    void (*check)(const App& before, const App& after);
};

// The piece falls south, so Return drops it and Right moves it one column.
const Case Cases[] = {
    {"a key press reaches the keyboard",
     {{SDL_KEYDOWN, SDLK_RETURN, 0}},
     1,
     [](const App& b, const App& a) {
         expect_one_drop(b, a);
         EXPECT_EQ(a.quit, 0);
     }},
    {"the system's repeats of held keys are dropped",
     {{SDL_KEYDOWN, SDLK_RETURN, 1}, {SDL_KEYDOWN, SDLK_RIGHT, 1}, {SDL_KEYDOWN, SDLK_a, 1}},
     3,
     expect_unchanged},
    {"a press followed by its repeats acts once",
     {{SDL_KEYDOWN, SDLK_RETURN, 0}, {SDL_KEYDOWN, SDLK_RETURN, 1}, {SDL_KEYDOWN, SDLK_RETURN, 1}},
     3,
     expect_one_drop},
    {"a release reaches the keyboard",
     {{SDL_KEYDOWN, SDLK_RIGHT, 0}, {SDL_KEYUP, SDLK_RIGHT, 0}},
     2,
     [](const App& b, const App& a) {
         EXPECT_EQ(a.game.piece_col, b.game.piece_col + 1);
         EXPECT_EQ(a.hold_dcol, 0);
     }},
    {"a close sets quit and keys queued behind it are still handled",
     {{SDL_QUIT, 0, 0}, {SDL_KEYDOWN, SDLK_RETURN, 0}},
     2,
     [](const App& b, const App& a) {
         EXPECT_EQ(a.quit, 1);
         expect_one_drop(b, a);
     }},
    // No text event is pushed: sdl2-compat cannot turn one into SDL 3's, which points at its
    // text, and hands SDL 3 a null event in its place, which SDL 3 reads and crashes on.
    {"mouse and keymap events change nothing",
     {{SDL_MOUSEBUTTONDOWN, 0, 0}, {SDL_MOUSEMOTION, 0, 0}, {SDL_MOUSEWHEEL, 0, 0}, {SDL_KEYMAPCHANGED, 0, 0}},
     4,
     expect_unchanged},
};

TEST_F(EventDrain, HandlesEachQueuedEventByItsTypeAndEmptiesTheQueue) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        App before;
        App after;
        start_playing(before);
        memcpy(&after, &before, sizeof after);
        for (int32_t i = 0; i < c.event_count; ++i) push(c.events[i]);
        drain_events(after);
        c.check(before, after);
        EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
            << "events left in the queue";
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

// A key reaches the keyboard with its scancode, and each change of keymap takes the layout again:
// the dummy driver's is US, on which ru's letter where US has P is unbound.
TEST_F(EventDrain, KeysGoByTheLayoutOfTheLastKeymapChange) {
    constexpr SDL_Keycode RU_P = 0x437;
    App app;
    start_playing(app);
    app.letters.non_latin_layout = 1;
    push({SDL_KEYDOWN, RU_P, 0, 0, SDL_SCANCODE_P});
    push({SDL_KEYUP, RU_P, 0, 0, SDL_SCANCODE_P});
    drain_events(app);
    EXPECT_EQ(app.game.phase, PHASE_HALT) << "ru's P did not pause";
    push({SDL_KEYMAPCHANGED, 0, 0});
    push({SDL_KEYDOWN, RU_P, 0, 0, SDL_SCANCODE_P});
    drain_events(app);
    EXPECT_EQ(app.letters.non_latin_layout, 0);
    EXPECT_EQ(app.game.phase, PHASE_HALT) << "a Cyrillic letter bound on a Latin layout";
}

// The player leaving the window, as SDL's drivers report it (see each drain's events), against
// every phase: a running game is paused as the pause key pauses it, and nothing else changes.
struct PhaseCase {
    const char* name;
    void (*set_up)(App& app);
    bool running;
};

const PhaseCase Phases[] = {
    {"a falling piece", [](App&) {}, true},
    {"a flash", [](App& a) { a.game.phase = PHASE_PURGE; }, true},
    {"a cascade", [](App& a) { a.game.phase = PHASE_SETTLE; }, true},
    {"paused", [](App& a) { toggle_halt(a.game); }, false},
    {"over", [](App& a) { a.game.phase = PHASE_OVERFLOW; }, false},
    {"under the help", [](App& a) { a.game.help_shown = 1; }, false},
    {"a cascade under the help",
     [](App& a) {
         a.game.phase = PHASE_SETTLE;
         a.game.help_shown = 1;
     },
     false},
};

constexpr QueuedEvent window_event(uint8_t what) { return {SDL_WINDOWEVENT, 0, 0, what}; }

struct LeavingCase {
    const char* name;
    // Each drain's events, in the order SDL queues them; a drain without events is skipped.
    QueuedEvent drains[2][4];
    int32_t counts[2];
    bool left;
    uint8_t hidden;
};

const LeavingCase LeavingCases[] = {
    {"focus to another window", {{window_event(SDL_WINDOWEVENT_FOCUS_LOST)}}, {1, 0}, true, 0},
    {"minimised, as X11 reports it",
     {{window_event(SDL_WINDOWEVENT_HIDDEN),
       window_event(SDL_WINDOWEVENT_MINIMIZED),
       window_event(SDL_WINDOWEVENT_LEAVE),
       window_event(SDL_WINDOWEVENT_FOCUS_LOST)}},
     {4, 0},
     true,
     1},
    {"minimised alone", {{window_event(SDL_WINDOWEVENT_MINIMIZED)}}, {1, 0}, true, 1},
    {"hidden alone", {{window_event(SDL_WINDOWEVENT_HIDDEN)}}, {1, 0}, true, 1},
    {"back after focus to another window: still paused",
     {{window_event(SDL_WINDOWEVENT_FOCUS_LOST)}, {window_event(SDL_WINDOWEVENT_FOCUS_GAINED)}},
     {1, 1},
     true,
     0},
    {"restored after minimised: still paused, shown",
     {{window_event(SDL_WINDOWEVENT_MINIMIZED), window_event(SDL_WINDOWEVENT_FOCUS_LOST)},
      {window_event(SDL_WINDOWEVENT_RESTORED),
       window_event(SDL_WINDOWEVENT_SHOWN),
       window_event(SDL_WINDOWEVENT_FOCUS_GAINED),
       window_event(SDL_WINDOWEVENT_EXPOSED)}},
     {2, 4},
     true,
     0},
    // Drivers report the return with any one of these alone: each must draw the window again.
    {"minimised, then back by focus alone: still paused, shown",
     {{window_event(SDL_WINDOWEVENT_MINIMIZED)}, {window_event(SDL_WINDOWEVENT_FOCUS_GAINED)}},
     {1, 1},
     true,
     0},
    {"minimised, then back by shown alone: still paused, shown",
     {{window_event(SDL_WINDOWEVENT_MINIMIZED)}, {window_event(SDL_WINDOWEVENT_SHOWN)}},
     {1, 1},
     true,
     0},
    {"minimised, then back by restored alone: still paused, shown",
     {{window_event(SDL_WINDOWEVENT_MINIMIZED)}, {window_event(SDL_WINDOWEVENT_RESTORED)}},
     {1, 1},
     true,
     0},
    {"minimised, then back by maximised alone: still paused, shown",
     {{window_event(SDL_WINDOWEVENT_MINIMIZED)}, {window_event(SDL_WINDOWEVENT_MAXIMIZED)}},
     {1, 1},
     true,
     0},
    {"hidden, then back by exposed alone: still paused, shown",
     {{window_event(SDL_WINDOWEVENT_HIDDEN)}, {window_event(SDL_WINDOWEVENT_EXPOSED)}},
     {1, 1},
     true,
     0},
    // SDL 2 making its window anew for OpenGL; sdl2-compat doing the same; sway replacing the
    // seat's keyboard, as each wtype does.
    {"hidden and shown within one drain",
     {{window_event(SDL_WINDOWEVENT_SHOWN),
       window_event(SDL_WINDOWEVENT_HIDDEN),
       window_event(SDL_WINDOWEVENT_SHOWN),
       window_event(SDL_WINDOWEVENT_FOCUS_GAINED)}},
     {4, 0},
     false,
     0},
    {"hidden, exposed and shown within one drain",
     {{window_event(SDL_WINDOWEVENT_HIDDEN), window_event(SDL_WINDOWEVENT_EXPOSED)}},
     {2, 0},
     false,
     0},
    {"focus lost and regained within one drain",
     {{window_event(SDL_WINDOWEVENT_FOCUS_GAINED),
       window_event(SDL_WINDOWEVENT_FOCUS_LOST),
       window_event(SDL_WINDOWEVENT_FOCUS_GAINED)}},
     {3, 0},
     false,
     0},
    {"the pointer leaving, the window moved",
     {{window_event(SDL_WINDOWEVENT_LEAVE), window_event(SDL_WINDOWEVENT_MOVED)}},
     {2, 0},
     false,
     0},
};

TEST_F(EventDrain, LeavingTheWindowPausesARunningGameAsThePauseKeyDoes) {
    for (const LeavingCase& c : LeavingCases) {
        for (const PhaseCase& phase : Phases) {
            SCOPED_TRACE(std::string(c.name) + ", " + phase.name);
            App before;
            start_playing(before);
            phase.set_up(before);
            App after;
            memcpy(&after, &before, sizeof after);
            for (int32_t d = 0; d < 2; ++d) {
                if (c.counts[d] == 0) continue;
                for (int32_t i = 0; i < c.counts[d]; ++i) push(c.drains[d][i]);
                drain_events(after);
            }
            App paused_by_key;
            memcpy(&paused_by_key, &before, sizeof paused_by_key);
            on_key_down(paused_by_key, SDLK_p);
            const GameState& wanted = c.left && phase.running ? paused_by_key.game : before.game;
            EXPECT_EQ(memcmp(&after.game, &wanted, sizeof wanted), 0)
                << "phase " << after.game.phase << " (before the halt " << after.game.phase_before_halt << "), wanted "
                << wanted.phase << " (" << wanted.phase_before_halt << ")";
            EXPECT_EQ(after.sight.hidden, c.hidden);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
    }
}

// SDL's Wayland driver reports focus gained for a configure listing the window activated, which
// GNOME 48 sends to a window on another workspace while the keyboard stays away: the player has
// not come back, and one frame's present tells whether the window is shown. The dummy driver
// gives no window the keyboard.
TEST_F(EventDrain, FocusGainedWithoutTheKeyboardLeavesThePlayerAway) {
    App app;
    start_playing(app);
    app.window = SDL_CreateWindow("away", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(app.window, nullptr) << SDL_GetError();
    ASSERT_NE(SDL_GetKeyboardFocus(), app.window);
    push(window_event(SDL_WINDOWEVENT_FOCUS_LOST), app.window);
    drain_events(app);
    ASSERT_EQ(app.game.phase, PHASE_HALT);
    app.sight.presents.paced_by_compositor = 1;
    app.sight.presents.slow_in_row = UNSEEN_AFTER_PRESENTS;
    app.sight.presents.slow_ms_in_row = UNSEEN_AFTER_MS;
    app.sight.presents.unseen = 1;
    app.sight.presents.last_frame_ms = 1000;
    push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED), app.window);
    drain_events(app);
    EXPECT_TRUE(left_standing_still(app)) << "an activated window on another workspace taken for the player's";
    EXPECT_TRUE(draws_this_pass(app, 1001)) << "no frame to see whether the window is shown";
    note_present(app.sight.presents, slow_present_ms(frame_callback_timeout_ms(0)), left_standing_still(app));
    EXPECT_FALSE(draws_this_pass(app, 1002)) << "a frame nobody took brought every pass back";
    push({SDL_KEYDOWN, SDLK_LSHIFT, 0, 0});
    drain_events(app);
    EXPECT_FALSE(left_standing_still(app)) << "a key brings the player back";
    SDL_DestroyWindow(app.window);
}

// A paused game the player has left, judged unseen by its presents, as a visible window on a
// slow machine may be: a new size, display or scale must be drawn at once, since the frame the
// compositor shows no longer fits the window.
TEST_F(EventDrain, AChangeOfSizeOrDisplayDrawsAWindowJudgedUnseenAtOnce) {
    const struct {
        const char* name;
        uint8_t change;
    } cases[] = {
        {"size or scale changed", SDL_WINDOWEVENT_SIZE_CHANGED},
        {"display changed", SDL_WINDOWEVENT_DISPLAY_CHANGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        start_playing(app);
        push(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
        drain_events(app);
        ASSERT_TRUE(left_standing_still(app));
        app.sight.presents.paced_by_compositor = 1;
        const uint32_t slow = slow_present_ms(frame_callback_timeout_ms(0));
        for (int32_t i = 0; i < UNSEEN_AFTER_PRESENTS || app.sight.presents.slow_ms_in_row < UNSEEN_AFTER_MS; ++i) {
            note_present(app.sight.presents, slow, left_standing_still(app));
        }
        app.sight.presents.last_frame_ms = 1000;
        ASSERT_FALSE(draws_this_pass(app, 1001)) << "not judged unseen";
        push(window_event(c.change));
        drain_events(app);
        EXPECT_TRUE(draws_this_pass(app, 1002)) << "the change is not drawn";
        EXPECT_EQ(app.sight.presents.unseen, 0) << "still judged unseen";
        EXPECT_TRUE(left_standing_still(app)) << "the change brought the player back";
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

// GNOME on Wayland activates the window before the keyboard reaches it: once the keyboard is the
// window's, the player is back, with no key pressed; a keyboard that was never awaited brings
// nobody. The dummy driver gives no window the keyboard, so its arrival is the App's window
// becoming the one the keyboard has: none.
// A window made anew in place of another (run.cpp) still finds the old one's hide and loss of
// focus in the queue: they are not the player leaving, and a running game runs on.
TEST_F(EventDrain, TheEventsOfAWindowMadeAnewAreNotThePlayersLeaving) {
    App app;
    start_playing(app);
    SDL_Window* const old = SDL_CreateWindow("old", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(old, nullptr) << SDL_GetError();
    app.window = SDL_CreateWindow("new", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(app.window, nullptr) << SDL_GetError();
    push(window_event(SDL_WINDOWEVENT_HIDDEN), old);
    push(window_event(SDL_WINDOWEVENT_FOCUS_LOST), old);
    drain_events(app);
    EXPECT_EQ(app.sight.hidden, 0);
    EXPECT_EQ(app.sight.unfocused, 0);
    EXPECT_EQ(app.game.phase, PHASE_ACTIVE) << "paused by the old window's events";
    SDL_DestroyWindow(app.window);
    SDL_DestroyWindow(old);
}

TEST_F(EventDrain, TheKeyboardArrivingAfterAFocusGainedBringsThePlayerBack) {
    const struct {
        const char* name;
        bool focus_gained;
        bool back;
    } cases[] = {
        {"after a focus gained without it", true, true},
        {"with no focus gained before it", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        start_playing(app);
        SDL_Window* const window = SDL_CreateWindow("away", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        app.window = window;
        push(window_event(SDL_WINDOWEVENT_FOCUS_LOST), window);
        if (c.focus_gained) push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED), window);
        drain_events(app);
        ASSERT_TRUE(left_standing_still(app)) << "back before the keyboard came";
        app.window = SDL_GetKeyboardFocus();
        drain_events(app);
        EXPECT_EQ(left_standing_still(app), !c.back);
        EXPECT_EQ(app.sight.unfocused, c.back ? 0 : 1);
        EXPECT_EQ(app.game.phase, PHASE_HALT) << "only P resumes";
        SDL_DestroyWindow(window);
    }
}

// Only the pause key resumes: once the player is back and presses it, the game runs on, even
// where SDL never said the window came back.
TEST_F(EventDrain, AGameLeftResumesWithThePauseKeyOnly) {
    const struct {
        const char* name;
        uint8_t leaving;
    } cases[] = {
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED},
        {"hidden", SDL_WINDOWEVENT_HIDDEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        start_playing(app);
        push(window_event(c.leaving));
        drain_events(app);
        ASSERT_EQ(app.game.phase, PHASE_HALT);
        drain_events(app);
        EXPECT_EQ(app.game.phase, PHASE_HALT) << "resumed by itself";
        push({SDL_KEYDOWN, SDLK_p, 0, 0});
        push({SDL_KEYUP, SDLK_p, 0, 0});
        drain_events(app);
        EXPECT_EQ(app.game.phase, PHASE_ACTIVE) << "the pause key did not resume it";
        EXPECT_EQ(app.sight.hidden, 0) << "a window with keys not drawn";
        drain_events(app);
        EXPECT_EQ(app.game.phase, PHASE_ACTIVE) << "paused again";
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

// A size the follow of the X server's told SDL (window_fit.h) holds the frame until SDL reports
// a size; where SDL never does, only for a moment.
TEST_F(EventDrain, ASizeReportedEndsTheFramesWaitForTheSizeTold) {
    App app;
    start_playing(app);
    app.size.told_unheard = 1;
    app.size.told_ms = 1000;
    EXPECT_TRUE(frame_waits_for_size(app, 1010));
    EXPECT_FALSE(frame_waits_for_size(app, 2000)) << "a size SDL never takes holds the frames";
    push(window_event(SDL_WINDOWEVENT_MOVED));
    drain_events(app);
    EXPECT_TRUE(frame_waits_for_size(app, 1010)) << "a move taken for the size";
    push(window_event(SDL_WINDOWEVENT_SIZE_CHANGED));
    drain_events(app);
    EXPECT_FALSE(frame_waits_for_size(app, 1010)) << "SDL took the size and the frame still waits";
}

}  // namespace
