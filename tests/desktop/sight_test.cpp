// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/playing_app.h"
#include "desktop/sight.h"

namespace {

// Pins down when a window nobody sees stops being drawn on each pass, and what brings its frames
// back. Two separate readings feed that decision: the X server's window states, judged by
// x11_unseen and polled when x11_sight_due says so, and the length of each present, which
// note_present gathers in a PresentWatch. The first tests feed these rules plain tables of values.
// The Drawing tests then push SDL events through drain_events into an App and ask draws_this_pass
// for the outcome, so that focus, game phase and both readings meet there.
TEST(X11Sight, UnseenWhereTheWindowManagerPutsItAwayOrItsFrameIsUnmapped) {
    const struct {
        const char* name;
        X11Sight sight;
        bool unseen;
    } cases[] = {
        {"normal and viewable", {WM_STATE_NORMAL, MAP_STATE_VIEWABLE}, false},
        {"iconic, still mapped (mutter's other workspace)", {WM_STATE_ICONIC, MAP_STATE_VIEWABLE}, true},
        {"iconic and unmapped (minimised)", {WM_STATE_ICONIC, MAP_STATE_UNMAPPED}, true},
        {"withdrawn, frame unmapped (i3's other workspace)", {WM_STATE_WITHDRAWN, MAP_STATE_UNVIEWABLE}, true},
        {"withdrawn but viewable", {WM_STATE_WITHDRAWN, MAP_STATE_VIEWABLE}, true},
        {"normal, frame unmapped", {WM_STATE_NORMAL, MAP_STATE_UNVIEWABLE}, true},
        {"no window manager, viewable", {STATE_UNKNOWN, MAP_STATE_VIEWABLE}, false},
        {"no window manager, unmapped", {STATE_UNKNOWN, MAP_STATE_UNMAPPED}, true},
        {"nothing could be read", {STATE_UNKNOWN, STATE_UNKNOWN}, false},
        {"an unknown WM_STATE, viewable", {2, MAP_STATE_VIEWABLE}, false},
    };
    // Iconic or withdrawn is enough to be unseen even while the map state says viewable, and a map
    // state known to be other than viewable is enough by itself. STATE_UNKNOWN counts as no
    // evidence, so a failed reading leaves the window drawn.
    for (const auto& c : cases) EXPECT_EQ(x11_unseen(c.sight), c.unseen) << c.name;
}

// Away from the window the X server is asked at once on SDL's news, else every 250 ms: an
// unfocused window in view must not cost a round trip every pass.
TEST(X11Sight, IsAskedWhileThePlayerIsAwayOnNewsOrEveryQuarterSecond) {
    const struct {
        const char* name;
        uint8_t unfocused;
        uint8_t open;
        uint8_t news;
        // The age of the last reading must survive the 32-bit wrap, where now is the smaller
        // number. From UINT32_MAX - 99 to 150 is 100 ms up to the wrap and 150 after it, 250 in
        // all, hence due; at 149 it is 249 and too early.
        uint32_t last_read_ms;
        uint32_t now;
        bool due;
    } cases[] = {
        {"away, a quarter second on", 1, 1, 0, 1000, 1250, true},
        {"away, a millisecond short of it", 1, 1, 0, 1000, 1249, false},
        {"away, the next pass", 1, 1, 0, 1000, 1001, false},
        {"away, SDL's news the next pass", 1, 1, 1, 1000, 1001, true},
        {"away, across the clock's wrap", 1, 1, 0, UINT32_MAX - 99, 150, true},
        {"away, across the wrap and short of it", 1, 1, 0, UINT32_MAX - 99, 149, false},
        {"at the window", 0, 1, 1, 1000, 5000, false},
        {"away, the watch closed", 1, 0, 1, 1000, 5000, false},
    };
    for (const auto& c : cases) {
        App app = {};
        app.sight.unfocused = c.unfocused;
        app.sight.x11.open = c.open;
        app.sight.window_news = c.news;
        app.sight.last_x11_read_ms = c.last_read_ms;
        EXPECT_EQ(x11_sight_due(app, c.now), c.due) << c.name;
    }
}

TEST(PresentTiming, TheFrameCallbackWaitIsTheShortestOfAnySdlAtTheRefresh) {
    const struct {
        int32_t refresh_hz;
        uint32_t timeout_ms;
    } cases[] = {
        {60, 50},   // SDL 2.32: 3000 / 60; SDL 3: 50
        {144, 20},  // SDL 2.32's 3000 / 144 is the shortest
        {240, 12},
        {30, 50},  // SDL 2.32 waits 100 ms, SDL 3 still 50
        {0, 50},   // unknown: taken as 60 Hz
        {-1, 50},
    };
    // The expected wait is the smaller of 3000 / refresh in whole milliseconds and 50: 240 Hz
    // gives 12, while 30 Hz would give 100 and is held to 50. Zero and negative rates must not be
    // divided by as they stand.
    for (const auto& c : cases) {
        EXPECT_EQ(frame_callback_timeout_ms(c.refresh_hz), c.timeout_ms) << c.refresh_hz << " Hz";
    }
    // A present counts as slow from nine tenths of the timeout, so one that comes back slightly
    // early still belongs to the run.
    EXPECT_EQ(slow_present_ms(50), 45U);
    EXPECT_EQ(slow_present_ms(20), 18U);
}

// Present times as measured on each desktop, fed one by one to the rule at 60 Hz.
struct PresentRun {
    const char* name;
    std::vector<uint32_t> took_ms;
    bool left_still;
    bool paced_by_compositor;
    // The index of the present after which the window counts as unseen, -1 for never.
    int32_t unseen_after;
};

// The verdict needs at least three slow presents in a row that add up to at least 250 ms. Five of
// 50 ms get there at index 4; five of 45 ms make only 225, so index 5 decides; two of 166 ms
// already make 332, yet the third, index 2, is the first that may decide. In the run broken by a
// 16 ms present, the 201 ms before it are lost and five more slow ones are needed, up to index 9.
const PresentRun RUNS[] = {
    {"shown at the display's pace", std::vector<uint32_t>(40, 17), true, true, -1},
    {"shown, with one long present in a row now and then",
     {17, 16, 48, 17, 17, 52, 16, 17, 46, 17, 17, 50, 16},
     true,
     true,
     -1},
    {"not shown on SDL 2.30 and later, or SDL 3: every present waits 50 ms",
     std::vector<uint32_t>(8, 50),
     true,
     true,
     4},
    {"not shown on SDL 2.26: 166 ms each, at least three in a row", std::vector<uint32_t>(5, 166), true, true, 2},
    {"a fast present starts the run again", {50, 51, 50, 50, 16, 50, 50, 50, 50, 50}, true, true, 9},
    {"slow presents each just over the margin", std::vector<uint32_t>(6, 45), true, true, 5},
    {"slow presents just under it", std::vector<uint32_t>(12, 44), true, true, -1},
    {"slow presents at the window (focused, or the game running)", std::vector<uint32_t>(12, 50), false, true, -1},
    {"slow presents on X11, a loaded machine's, not a compositor's", std::vector<uint32_t>(12, 120), true, false, -1},
};

TEST(PresentTiming, AWindowWhosePresentsEachWaitOutTheCallbackForAQuarterSecondIsUnseen) {
    for (const PresentRun& run : RUNS) {
        SCOPED_TRACE(run.name);
        PresentWatch watch = {};
        watch.paced_by_compositor = run.paced_by_compositor ? 1 : 0;
        // 60 Hz gives a 50 ms timeout and so a slow limit of 45 ms, which the rows of 45 and 44 ms
        // sit on either side of.
        watch.timeout_ms = frame_callback_timeout_ms(60);
        for (size_t i = 0; i < run.took_ms.size(); ++i) {
            note_present(watch, run.took_ms[i], run.left_still);
            // Once reached, the verdict has to hold to the end of the run, since the presents
            // after it are slow too.
            const bool wanted = run.unseen_after >= 0 && static_cast<int32_t>(i) >= run.unseen_after;
            EXPECT_EQ(watch.unseen != 0, wanted) << "after present " << i;
        }
    }
}

TEST(PresentTiming, OneFastPresentOrOneAtTheWindowBringsTheFramesBack) {
    const struct {
        const char* name;
        uint32_t took_ms;
        bool left_still;
    } cases[] = {
        {"a present at the display's pace", 17, true},
        {"a slow present with the player back", 50, false},
    };
    for (const auto& c : cases) {
        // timeout_ms is not set here, so the rule has to work from the watch's initial state,
        // taking 50 ms as slow and 17 ms as quick.
        PresentWatch watch = {};
        watch.paced_by_compositor = 1;
        // Six presents make 300 ms, one more than the five that suffice.
        for (int i = 0; i < 6; ++i) note_present(watch, 50, true);
        ASSERT_EQ(watch.unseen, 1);
        note_present(watch, c.took_ms, c.left_still);
        EXPECT_EQ(watch.unseen, 0) << c.name;
        // If the earlier run had merely been hidden and not cleared, this single slow present
        // would bring the verdict straight back.
        note_present(watch, 50, true);
        EXPECT_EQ(watch.unseen, 0) << c.name << ": the old run still counts";
    }
}

// The loop's decision on an App, with SDL's reports drained on the dummy driver.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before SDL_Init, which picks the video driver; the 1 replaces a value
        // already in the environment.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Drops whatever initialisation queued, so that drain_events starts from the events a test
        // pushes itself.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        start_playing(app);
    }
    void TearDown() override { SDL_Quit(); }

    void drain(uint32_t type, uint8_t window_event, SDL_Keycode key = 0) {
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = type;
        event.window.event = window_event;
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
            // SDL_Event is a union, and the key's state shares storage with the window event's
            // code, so the key fields must be written after it.
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
        }
        // SDL_PushEvent returns 0 for a filtered event and a negative number on error, so
        // comparing with 1 catches both.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        drain_events(app);
    }

    // The player left (the game paused by it) and the presents showed nobody takes them.
    void leave_unseen() {
        // A failed ASSERT ends just this helper, not the test that called it, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        drain(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
        ASSERT_EQ(app.game.phase, PHASE_HALT);
        app.sight.presents.paced_by_compositor = 1;
        // Passing left_standing_still(app) instead of true makes the run count only if the focus
        // loss and the pause really registered in the app.
        for (int i = 0; i < 6; ++i) note_present(app.sight.presents, 50, left_standing_still(app));
        app.sight.presents.last_frame_ms = 1000;
        ASSERT_EQ(app.sight.presents.unseen, 1);
    }

    App app;
};

// One frame every 3 s: often enough to see the compositor take frames again, a third of the
// cost of one a second.
TEST_F(Drawing, AnUnseenWindowDrawsAFrameEveryThreeSecondsAndWaitsOtherwise) {
    ASSERT_NO_FATAL_FAILURE(leave_unseen());
    EXPECT_FALSE(draws_this_pass(app, 1001));
    EXPECT_FALSE(draws_this_pass(app, 2000));
    EXPECT_FALSE(draws_this_pass(app, 3999));
    EXPECT_TRUE(draws_this_pass(app, 4000));
    // Across the wrap of the 32-bit clock.
    app.sight.presents.last_frame_ms = UINT32_MAX - 10;
    // UINT32_MAX - 10 lies 11 ms before zero, so these times are 16, 2999 and 3000 ms after the
    // last frame; only the last completes the three seconds.
    EXPECT_FALSE(draws_this_pass(app, 5));
    EXPECT_FALSE(draws_this_pass(app, 2988));
    EXPECT_TRUE(draws_this_pass(app, 2989));
}

TEST_F(Drawing, AKeyTheFocusOrSdlShowingTheWindowDrawsEveryPassAtOnce) {
    const struct {
        const char* name;
        uint32_t type;
        uint8_t window_event;
        SDL_Keycode key;
    } ways_back[] = {
        {"focus gained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, 0},
        {"a key", SDL_KEYDOWN, 0, SDLK_LSHIFT},
        {"exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, 0},
        {"shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, 0},
        {"restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, 0},
    };
    for (const auto& way : ways_back) {
        SCOPED_TRACE(way.name);
        start_playing(app);
        ASSERT_NO_FATAL_FAILURE(leave_unseen());
        // The player's own return, by key or focus, must overrule both readings. The other ways
        // start with the presents' verdict alone.
        app.sight.x11_unseen = way.type == SDL_KEYDOWN || way.window_event == SDL_WINDOWEVENT_FOCUS_GAINED;
        // Both checks use 1001, 1 ms after the last frame, so a draw after the event cannot come
        // from the three-second interval.
        ASSERT_FALSE(draws_this_pass(app, 1001));
        drain(way.type, way.window_event, way.key);
        EXPECT_TRUE(draws_this_pass(app, 1001));
        EXPECT_EQ(app.game.phase, PHASE_HALT) << "only P resumes";
        EXPECT_EQ(app.sight.presents.slow_in_row, 0) << "the old run still counts";
    }
}

TEST_F(Drawing, AWindowAtWhichThePlayerIsOrWhoseGameRunsIsNeverJudgedUnseen) {
    const struct {
        const char* name;
        void (*set_up)(App& app);
        bool draws;
    } cases[] = {
        {"left, paused", [](App&) {}, false},
        {"left, the game over", [](App& a) { a.game.phase = PHASE_OVERFLOW; }, false},
        {"left, under the help",
         [](App& a) {
             a.game.phase = PHASE_ACTIVE;
             a.game.help_shown = 1;
         },
         false},
        {"focused", [](App& a) { a.sight.unfocused = 0; }, true},
        {"the game running", [](App& a) { a.game.phase = PHASE_ACTIVE; }, true},
        {"in a flash", [](App& a) { a.game.phase = PHASE_PURGE; }, true},
        {"in a cascade", [](App& a) { a.game.phase = PHASE_SETTLE; }, true},
    };
    for (const auto& c : cases) {
        for (const bool x11 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (x11 ? ", the X server's reading" : ", the presents' timing"));
            // Each pass needs a fresh start: the previous one leaves a reading set and perhaps a
            // changed phase, which would blur which reading is being tested.
            start_playing(app);
            drain(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
            app.sight.presents.last_frame_ms = 1000;
            if (x11) {
                app.sight.x11_unseen = 1;
            } else {
                app.sight.presents.unseen = 1;
            }
            // Runs last, so that it overrides the pause caused by the focus loss while the unseen
            // reading stays set. The cases that draw therefore do so in spite of that reading.
            c.set_up(app);
            EXPECT_EQ(draws_this_pass(app, 1001), c.draws);
        }
    }
    // The presents' rule never starts a run at the window.
    start_playing(app);
    // Paused but focused: 12 slow presents make 600 ms, far past the 250 needed, so focus alone is
    // what keeps the run from counting.
    app.game.phase = PHASE_HALT;
    app.sight.presents.paced_by_compositor = 1;
    for (int i = 0; i < 12; ++i) note_present(app.sight.presents, 50, left_standing_still(app));
    EXPECT_EQ(app.sight.presents.unseen, 0) << "judged unseen while focused";
}

TEST_F(Drawing, AMinimisedWindowStillDrawsNothing) {
    // No present is timed and no X11 reading is set here, so the minimise event by itself has to
    // stop the drawing, and the restore event has to undo it at the same clock time.
    drain(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(draws_this_pass(app, 5000));
    drain(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(draws_this_pass(app, 5000));
}

}  // namespace
