// SPDX-License-Identifier: MIT
#include "fuzz/play_checks.h"

#include <cstdio>
#include <cstdlib>

// Judges one operation from two App snapshots, before and after it, and aborts at the first breach
// so that libFuzzer keeps the input. The before snapshot must be taken right before that single
// operation, otherwise the transition checks compare the wrong pair.
void fail(const char* what, const char* text) {
    fprintf(stderr, "broken invariant after %s: %s\n", what, text);
    abort();
}

static bool flag_ok(uint8_t f) { return f == 0 || f == 1; }

static bool axis_ok(int32_t v) { return v >= -1 && v <= 1; }

static void check_app(const App& app, const App& before, const char* what) {
    // Only the board size goes into a blank App, so a layout field left over from an earlier size
    // shows up as a difference.
    App laid_out{};
    laid_out.game.size = app.game.size;
    compute_layout(laid_out);
    if (laid_out.cell_px != app.cell_px || laid_out.board_px != app.board_px || laid_out.window_w != app.window_w ||
        laid_out.window_h != app.window_h || laid_out.board_x != app.board_x || laid_out.board_y != app.board_y)
        fail(what, "layout fields are not those of the board size");
    // Going from 0 to 1 passes, going back from 1 to 0 fails.
    if (!flag_ok(app.quit) || (before.quit && !app.quit)) fail(what, "quit is not a one-way flag");
    if (!flag_ok(app.strafe_left_held) || !flag_ok(app.strafe_right_held)) fail(what, "strafe hold not 0 or 1");
    if (!axis_ok(app.hold_drow) || !axis_ok(app.hold_dcol)) fail(what, "arrow hold outside -1..1");
    if (app.frame_count != before.frame_count) fail(what, "frame_count changed without a frame");
}

void check_after(const App& app, const App& before, StepKind kind, const char* what) {
    InvariantReport report{};
    if (!game_invariants_hold(app.game, report)) fail(what, report.text);
    // The state is checked alone first, then as a successor of the old one; kind selects which
    // changes are allowed.
    if (!game_step_valid(before.game, app.game, kind, report)) fail(what, report.text);
    check_app(app, before, what);
}

void check_release(const App& app, const App& before) {
    if (!games_equal(before.game, app.game)) fail("on_key_up", "a key release changed the game");
}

void check_frame(const App& app, const App& before) {
    if (app.frame_count != before.frame_count + 1) fail("render_frame", "frame_count did not go up by one");
    if (!games_equal(before.game, app.game)) fail("render_frame", "drawing changed the game");
    // check_app demands an unchanged counter, so the copy gets the old one back: 7 before and 8
    // after is compared as 7 and 7.
    App unchanged = app;
    unchanged.frame_count = before.frame_count;
    check_app(unchanged, before, "render_frame");
    // check_app accepts a hold that changes within its range, or quit being set; drawing may do
    // neither, hence exact equality here.
    if (app.quit != before.quit || app.strafe_left_held != before.strafe_left_held ||
        app.strafe_right_held != before.strafe_right_held || app.hold_drow != before.hold_drow ||
        app.hold_dcol != before.hold_dcol || app.last_repeat_ms != before.last_repeat_ms ||
        app.window != before.window || app.renderer != before.renderer)
        fail("render_frame", "drawing changed the App");
}
