// SPDX-License-Identifier: MIT
#include <cstring>

#include <gtest/gtest.h>

#include "app/playing_app.h"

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
};

void push(const QueuedEvent& queued) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = queued.type;
    if (queued.type == SDL_KEYDOWN || queued.type == SDL_KEYUP) {
        event.key.state = queued.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = queued.repeat;
        event.key.keysym.sym = queued.key;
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

}  // namespace
