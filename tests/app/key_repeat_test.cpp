// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/playing_app.h"

namespace {

// Holds Right on a south-falling piece, then pretends the press came at `pressed`.
void hold_right(App& app, uint32_t pressed) {
    start_playing(app);
    on_key_down(app, SDLK_RIGHT);
    // This must come after the key press, because the press writes the live clock into
    // last_repeat_ms and the tests need a known start. The press also moves the piece one column
    // at once, so callers read piece_col only after this helper returns.
    app.last_repeat_ms = pressed;
}

// The wait is 90 ms and the bound is inclusive: 1089 - 1000 = 89 leaves both the column and the
// stamp alone, while 1090 - 1000 = 90 moves the piece and writes 1090 as the new stamp.
TEST(KeyRepeat, FirstRepeatComesAFullPeriodAfterThePress) {
    App app;
    hold_right(app, 1000);
    const int32_t col = app.game.piece_col;

    repeat_held_keys(app, 1089);
    EXPECT_EQ(app.game.piece_col, col);
    EXPECT_EQ(app.last_repeat_ms, 1000u);

    repeat_held_keys(app, 1090);
    EXPECT_EQ(app.game.piece_col, col + 1);
    EXPECT_EQ(app.last_repeat_ms, 1090u);

    // The next period counts from the pass that repeated, not from the press.
    repeat_held_keys(app, 1179);
    EXPECT_EQ(app.game.piece_col, col + 1);
    // 1185 - 1090 = 95, so this pass is 5 ms late. The stamp becomes 1185 and not 1180, which
    // means lateness is never made up by a shorter next wait.
    repeat_held_keys(app, 1185);
    EXPECT_EQ(app.game.piece_col, col + 2);
    EXPECT_EQ(app.last_repeat_ms, 1185u);
}

TEST(KeyRepeat, NothingHeldNothingRepeats) {
    App app;
    start_playing(app);
    on_key_down(app, SDLK_RIGHT);
    on_key_up(app, SDLK_RIGHT);
    // With the stamp at 0, a pass at 500 is far beyond the period, so only the missing held key
    // can stop a move. The stamp must stay 0 too: an idle pass does not advance it.
    app.last_repeat_ms = 0;
    const int32_t col = app.game.piece_col;
    repeat_held_keys(app, 500);
    EXPECT_EQ(app.game.piece_col, col);
    EXPECT_EQ(app.last_repeat_ms, 0u);
}

TEST(KeyRepeat, PressingAnotherRepeatingKeyRestartsTheSharedWait) {
    App app;
    start_playing(app);
    // If the process is younger than 200 ms, start - 200 wraps around, which is harmless because
    // elapsed time is an unsigned difference.
    const uint32_t start = SDL_GetTicks();
    on_key_down(app, SDLK_RIGHT);
    // Right has waited long enough on its own...
    app.last_repeat_ms = start - 200;
    const int32_t col = app.game.piece_col;
    // ...but a press of Up, which cannot move a south-falling piece, restarts the wait.
    on_key_down(app, SDLK_UP);
    // The press took this stamp from the live clock, so it is read back to make the 89 and 90
    // below exact.
    const uint32_t pressed = app.last_repeat_ms;

    repeat_held_keys(app, pressed + 89);
    EXPECT_EQ(app.game.piece_col, col);
    EXPECT_EQ(app.last_repeat_ms, pressed);
    repeat_held_keys(app, pressed + 90);
    EXPECT_EQ(app.game.piece_col, col + 1);
}

// Both strafes repeat on the same pass, left first: in open space they cancel,
// at the left wall the refused left leaves the right step standing.
TEST(KeyRepeat, BothStrafesRepeatLeftThenRight) {
    App app;
    start_playing(app);
    on_key_down(app, SDLK_a);
    on_key_down(app, SDLK_d);
    // Read after both presses, since each of them has already moved the piece once.
    const int32_t open = app.game.piece_col;
    app.last_repeat_ms = 0;
    repeat_held_keys(app, 90);
    EXPECT_EQ(app.game.piece_col, open);
    EXPECT_EQ(app.last_repeat_ms, 90u);

    while (piece_fits(app.game, app.game.piece_row, app.game.piece_col - 1)) app.game.piece_col -= 1;
    // The loop above stopped where the next column no longer fits. From here left is refused and
    // right gives wall + 1; the opposite order would step right, then back left, and end at wall.
    const int32_t wall = app.game.piece_col;
    repeat_held_keys(app, 180);
    EXPECT_EQ(app.game.piece_col, wall + 1);
}

TEST(KeyRepeat, TwoHeldArrowsMakeOneCombinedMoveThatNeverSoftDrops) {
    App app;
    start_playing(app);
    on_key_down(app, SDLK_DOWN);
    on_key_down(app, SDLK_RIGHT);
    // Down alone soft-drops at the press, so the row is read once both presses are over. From then
    // on the repeat may change only the column.
    const int32_t row = app.game.piece_row;
    const int32_t col = app.game.piece_col;
    app.last_repeat_ms = 0;
    repeat_held_keys(app, 90);
    EXPECT_EQ(app.game.piece_row, row);
    EXPECT_EQ(app.game.piece_col, col + 1);
}

struct PauseCase {
    const char* name;
    void (*pause)(App& app);
    void (*resume)(App& app);
};

// Halt and help go through the game's own functions. The other three rows write the phase
// directly, so no purge or settling really runs and the piece stays where the press left it.
const PauseCase PauseCases[] = {
    {"halted", [](App& a) { toggle_halt(a.game); }, [](App& a) { toggle_halt(a.game); }},
    {"help shown", [](App& a) { show_help(a.game); }, [](App& a) { dismiss_help(a.game); }},
    {"purge flashing", [](App& a) { a.game.phase = PHASE_PURGE; }, [](App& a) { a.game.phase = PHASE_ACTIVE; }},
    {"settling", [](App& a) { a.game.phase = PHASE_SETTLE; }, [](App& a) { a.game.phase = PHASE_ACTIVE; }},
    {"game over", [](App& a) { a.game.phase = PHASE_OVERFLOW; }, [](App& a) { a.game.phase = PHASE_ACTIVE; }},
};

// A pause suspends the repeat without forgetting the held key or its clock.
TEST(KeyRepeat, PausesWhileNotActiveAndResumesAfterwards) {
    for (const PauseCase& c : PauseCases) {
        SCOPED_TRACE(c.name);
        App app;
        hold_right(app, 1000);
        const int32_t col = app.game.piece_col;
        c.pause(app);
        // 500 ms have passed since the stamp, so nothing but the pause can hold the repeat back.
        repeat_held_keys(app, 1500);
        EXPECT_EQ(app.game.piece_col, col);
        EXPECT_EQ(app.last_repeat_ms, 1000u);
        EXPECT_EQ(app.hold_dcol, 1);

        c.resume(app);
        // The wait still counts from 1000, so the first pass after resuming repeats at once. It
        // moves a single column although 501 ms cover five whole periods.
        repeat_held_keys(app, 1501);
        EXPECT_EQ(app.game.piece_col, col + 1);
        EXPECT_EQ(app.last_repeat_ms, 1501u);
    }
}

TEST(KeyRepeat, AKeyPressedWhilePausedRepeatsAFullPeriodAfterItsPress) {
    App app;
    start_playing(app);
    toggle_halt(app.game);
    on_key_down(app, SDLK_RIGHT);
    // The halted press is refused as a move but still stamps the clock, so the wait runs during
    // the pause.
    const uint32_t pressed = app.last_repeat_ms;
    const int32_t col = app.game.piece_col;
    toggle_halt(app.game);
    repeat_held_keys(app, pressed + 89);
    EXPECT_EQ(app.game.piece_col, col);
    repeat_held_keys(app, pressed + 90);
    EXPECT_EQ(app.game.piece_col, col + 1);
}

struct WrapCase {
    const char* name;
    uint32_t pressed;
    uint32_t now;
    bool repeats;
};

// 0xFFFFFFC0 lies 64 below the wrap, so now = 25 gives 64 + 25 = 89 and now = 26 gives 90.
// Unsigned subtraction yields these directly, whereas a plain check that now is greater than
// pressed would fail on both.
const WrapCase WrapCases[] = {
    {"89 ms across the wrap waits", 0xFFFFFFC0u, 25, false},
    {"90 ms across the wrap repeats", 0xFFFFFFC0u, 26, true},
    {"90 ms ending just before the wrap repeats", 0xFFFFFF00u, 0xFFFFFF5Au, true},
};

TEST(KeyRepeat, TheClockMayWrap) {
    for (const WrapCase& c : WrapCases) {
        SCOPED_TRACE(c.name);
        App app;
        hold_right(app, c.pressed);
        const int32_t col = app.game.piece_col;
        repeat_held_keys(app, c.now);
        EXPECT_EQ(app.game.piece_col, c.repeats ? col + 1 : col);
        EXPECT_EQ(app.last_repeat_ms, c.repeats ? c.now : c.pressed);
    }
}

}  // namespace
