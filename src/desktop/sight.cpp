// SPDX-License-Identifier: MIT
#include "desktop/sight.h"

#include <cstdint>

#include "app/app.h"
#include "game/game.h"

// Decides whether a pass draws a frame, from the focus, the X11 window state and how long presents
// take. note_present times presents against the timeout that watch_display_refresh stores, and
// marks the window unseen after enough slow ones in a row. draws_this_pass reads that mark, but
// holds frames back for it only while left_standing_still is true.
constexpr int32_t DEFAULT_REFRESH_HZ = 60;
// SDL 3 waits 50 ms whatever the refresh.
constexpr uint32_t SDL3_TIMEOUT_MS = 50;

bool x11_unseen(const X11Sight sight) {
    const bool put_away = sight.wm_state == WM_STATE_ICONIC || sight.wm_state == WM_STATE_WITHDRAWN;
    const bool not_viewable = sight.map_state == MAP_STATE_UNMAPPED || sight.map_state == MAP_STATE_UNVIEWABLE;
    return put_away || not_viewable;
}

bool x11_sight_due(const App& app, const uint32_t now) {
    if (!app.sight.unfocused || !app.sight.x11.open) return false;
    // The unsigned difference stays right when the millisecond clock wraps.
    return app.sight.window_news || now - app.sight.last_x11_read_ms >= X11_SIGHT_EVERY_MS;
}

// Three refresh periods, at most 50 ms: 144 Hz gives 20, 30 Hz gives 100 and is cut to 50. Above
// 3000 Hz the division gives 0, which note_present takes as unset.
uint32_t frame_callback_timeout_ms(const int32_t refresh_hz) {
    const int32_t hz = refresh_hz > 0 ? refresh_hz : DEFAULT_REFRESH_HZ;
    const uint32_t sdl2 = 3000U / static_cast<uint32_t>(hz);
    return sdl2 < SDL3_TIMEOUT_MS ? sdl2 : SDL3_TIMEOUT_MS;
}

void watch_display_refresh(App& app) {
    SDL_DisplayMode mode = {};
    const int display = app.window != nullptr ? SDL_GetWindowDisplayIndex(app.window) : -1;
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
    app.sight.presents.timeout_ms = frame_callback_timeout_ms(known ? mode.refresh_rate : 0);
}

// A tenth off for the clock's granularity and the wake-up's delay.
constexpr uint32_t MARGIN_PARTS = 10;
// 50 becomes 45 and 20 becomes 18; below 10 the integer division takes nothing off.
uint32_t slow_present_ms(const uint32_t timeout_ms) { return timeout_ms - timeout_ms / MARGIN_PARTS; }

bool left_standing_still(const App& app) {
    const GameState& g = app.game;
    const bool running = g.phase == PHASE_ACTIVE || g.phase == PHASE_PURGE || g.phase == PHASE_SETTLE;
    return app.sight.unfocused && (!running || g.help_shown);
}

void back_in_view(PresentWatch& watch) {
    watch.slow_in_row = 0;
    watch.slow_ms_in_row = 0;
    watch.unseen = 0;
    watch.look_now = 0;
}

void look_again(PresentWatch& watch) { watch.look_now = 1; }

void note_present(PresentWatch& watch, const uint32_t took_ms, const bool left_still) {
    watch.look_now = 0;
    const uint32_t timeout = watch.timeout_ms != 0 ? watch.timeout_ms : frame_callback_timeout_ms(0);
    if (!watch.paced_by_compositor || !left_still || took_ms < slow_present_ms(timeout)) {
        back_in_view(watch);
        return;
    }
    watch.slow_in_row += 1;
    watch.slow_ms_in_row += took_ms;
    // Count and summed time must both reach their limits; one quick present restarts both.
    if (watch.slow_in_row >= UNSEEN_AFTER_PRESENTS && watch.slow_ms_in_row >= UNSEEN_AFTER_MS) watch.unseen = 1;
}

bool draws_this_pass(const App& app, const uint32_t now) {
    if (app.sight.hidden || (app.sight.x11_unseen && left_standing_still(app))) return false;
    if (!app.sight.presents.unseen || app.sight.presents.look_now || !left_standing_still(app)) return true;
    // An unseen window still gets a frame at this interval, giving note_present a present to time;
    // a quick one clears the mark.
    return now - app.sight.presents.last_frame_ms >= UNSEEN_FRAME_EVERY_MS;
}
