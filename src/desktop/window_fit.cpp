// SPDX-License-Identifier: MIT
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "app/app.h"
#include "desktop/window_fit.h"
#include "desktop/x11_watch.h"

// A display SDL cannot measure does not shrink the window.
constexpr SDL_Rect UNMEASURED_AREA = {0, 0, INT_MAX / 4, INT_MAX / 4};

// In logical pixels: Plasma's default panel (44) or GNOME's top bar (32), on whichever edge;
// the title bar of Breeze, of GNOME's own decorations, or of libdecor's (up to 37).
constexpr int32_t UNSEEN_PANEL = 48;
constexpr int32_t UNSEEN_TITLE_BAR = 40;

WindowRoom allow_for_unseen_desktop(const SDL_Rect& usable, const WindowBorders& borders, const bool desktop_unseen) {
    if (!desktop_unseen) return WindowRoom{usable, borders};
    const SDL_Rect room = {usable.x, usable.y, usable.w - UNSEEN_PANEL, usable.h - UNSEEN_PANEL};
    if (!(borders == WindowBorders{})) return WindowRoom{room, borders};
    return WindowRoom{room, WindowBorders{UNSEEN_TITLE_BAR, 0, 0, 0}};
}

static int32_t scaled(const int32_t length, const double scale) {
    return static_cast<int32_t>(lround(static_cast<double>(length) * scale));
}

WindowSize scaled_window_size(const App& app) {
    if (app.size.desktop_scale <= 1) return WindowSize{app.window_w, app.window_h};
    return WindowSize{scaled(app.window_w, app.size.desktop_scale), scaled(app.window_h, app.size.desktop_scale)};
}

static bool on_wayland() {
    const char* const driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "wayland") == 0;
}

WindowSize fit_window_size(const SDL_Rect& usable, const WindowBorders& borders, const int32_t layout_w,
                           const int32_t layout_h) {
    const int64_t room_w = static_cast<int64_t>(usable.w) - borders.left - borders.right;
    const int64_t room_h = static_cast<int64_t>(usable.h) - borders.top - borders.bottom;
    if (layout_w <= room_w && layout_h <= room_h) return WindowSize{layout_w, layout_h};
    int64_t w = room_w;
    int64_t h = room_w * layout_h / layout_w;
    if (room_w * layout_h > room_h * layout_w) {
        h = room_h;
        w = room_h * layout_w / layout_h;
    }
    return WindowSize{static_cast<int32_t>(std::max<int64_t>(w, 1)), static_cast<int32_t>(std::max<int64_t>(h, 1))};
}

// Moves one axis of the decorated window just far enough to lie within [lo, hi);
// where it cannot, its near edge (the title bar's, on the y axis) wins.
static int32_t clamp_axis(const int32_t pos, const int32_t size, const int32_t before, const int32_t after,
                          const int32_t lo, const int32_t hi) {
    int32_t p = pos;
    if (p + size + after > hi) p = hi - size - after;
    if (p - before < lo) p = lo + before;
    return p;
}

SDL_Point keep_window_inside(const SDL_Rect& usable, const WindowBorders& borders, const SDL_Rect& window) {
    return SDL_Point{
        clamp_axis(window.x, window.w, borders.left, borders.right, usable.x, usable.x + usable.w),
        clamp_axis(window.y, window.h, borders.top, borders.bottom, usable.y, usable.y + usable.h),
    };
}

// An output SDL has not yet set up, or has lost track of, has no bounds, or empty ones.
static bool measure_usable_area(const int display, SDL_Rect& area) {
    area = SDL_Rect{};
    return SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) == 0 && area.w > 0 && area.h > 0;
}

static SDL_Rect usable_area(const int display) {
    SDL_Rect area = {};
    return measure_usable_area(display, area) ? area : UNMEASURED_AREA;
}

// Zero until the window manager has said what it draws; some never do.
WindowBorders window_borders(const App& app) {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(app.window, &top, &left, &bottom, &right) != 0) return WindowBorders{};
    return WindowBorders{top, left, bottom, right};
}

// The room for a window on a display, decorations as far as they are known.
static WindowRoom room_on(const int display, const WindowBorders& borders) {
    return allow_for_unseen_desktop(usable_area(display), borders, on_wayland());
}

// The layout at the desktop's scale, fitted to the room.
static WindowSize fit_to_room(const App& app, const WindowRoom& room) {
    const WindowSize wanted = scaled_window_size(app);
    return fit_window_size(room.usable, room.borders, wanted.w, wanted.h);
}

// Before the window exists: the display it will be centred on, no decorations yet.
WindowSize first_window_size(const App& app) { return fit_to_room(app, room_on(0, WindowBorders{})); }

// Judged by the size asked for: the window manager may not have applied it yet.
static void keep_window_on(App& app, const int display, const WindowBorders& borders) {
    const SDL_Rect usable = usable_area(display);
    SDL_Rect window = {0, 0, app.size.asked.w, app.size.asked.h};
    SDL_GetWindowPosition(app.window, &window.x, &window.y);
    const SDL_Point place = keep_window_inside(usable, borders, window);
    if (place.x != window.x || place.y != window.y) SDL_SetWindowPosition(app.window, place.x, place.y);
}

void keep_window_on_screen(App& app, const WindowBorders& borders) {
    keep_window_on(app, SDL_GetWindowDisplayIndex(app.window), borders);
}

// At a fractional desktop scale SDL may report a pixel more or less than the size asked
// for (665 for 664 on KWin at 1.5): that is rounding, not the compositor's own size.
constexpr int32_t SCALE_ROUNDING_PX = 1;

static bool off_by_more_than_rounding(const int32_t reported, const int32_t asked) {
    const int32_t off = reported > asked ? reported - asked : asked - reported;
    return off > SCALE_ROUNDING_PX;
}

// SDL's Wayland driver holds a fixed-size window at the size asked for until the
// compositor tiles, maximizes or fullscreens it, and then reports the compositor's size.
// A new size would only shrink the surface inside that tile, and no new configure comes
// to give the tile back. Elsewhere a size that differs may be a resize still under way.
static bool compositor_holds_window_size(const App& app) {
    if (!on_wayland()) return false;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    return off_by_more_than_rounding(w, app.size.asked.w) || off_by_more_than_rounding(h, app.size.asked.h);
}

static void set_resizability(App& app) {
    SDL_SetWindowResizable(app.window, app.size.held || app.size.open_while_unseen ? SDL_TRUE : SDL_FALSE);
}

// SDL 2's Wayland driver takes a tile's size for a fixed-size window's own, and when the window
// floats again (sway's floating toggle, its scratchpad) it keeps that size and ignores the one the
// compositor gives: only a resizable window takes it. So while the compositor holds the window
// at a size of its own, SDL is told the window may be resized, and the window is fixed again
// once it is back at the size asked for.
void take_compositor_size_while_held(App& app) {
    if (!on_wayland()) return;
    app.size.held = compositor_holds_window_size(app) ? 1 : 0;
    set_resizability(app);
}

// sdl2-compat reports its releases as SDL 2.32.50 and later.
constexpr uint8_t SDL2_COMPAT_FIRST_PATCH = 50;

static bool sdl3_underneath() {
    SDL_version linked = {};
    SDL_GetVersion(&linked);
    return linked.major == 2 && linked.patch >= SDL2_COMPAT_FIRST_PATCH;
}

// SDL 3 drops every size a compositor gives a fixed-size window, and keeps none to take later,
// so it never reports one for the game to find held: the window must already be resizable when
// the size comes. Nobody sees a window judged unseen (in sway's scratchpad, or a tile beside the
// focused window on a slow machine), so nobody can drag its edges meanwhile; what comes in that
// time is the compositor's, and the held size takes over as the player comes back. The window
// stays open until then: GNOME's decorations answer each change with an exposure, which ends
// the judgement, and a window closed again there would be judged and opened over and over.
void take_compositor_size_while_unseen(App& app) {
    uint8_t open = app.size.open_while_unseen;
    if (!app.sight.unfocused) {
        open = 0;
    } else if (app.sight.presents.unseen && on_wayland() && sdl3_underneath()) {
        open = 1;
    }
    if (open == app.size.open_while_unseen) return;
    app.size.open_while_unseen = open;
    set_resizability(app);
}

// SDL 2.26 to 2.30.3 give a fixed-size xdg toplevel no size limits until its resizability
// changes, so KWin, which draws the decorations itself, lets the player maximise, tile and drag
// the window to any size. Changed there and back, the limits are sent: the window's own size.
void tell_compositor_size_is_fixed(App& app) {
    if (!on_wayland()) return;
    SDL_SetWindowResizable(app.window, SDL_TRUE);
    SDL_SetWindowResizable(app.window, SDL_FALSE);
}

// SDL 2.32 drops a removed output from every window; sdl2-compat reports 2.32.50 and later.
constexpr int SDL_DROPS_REMOVED_OUTPUTS = SDL_VERSIONNUM(2, 32, 0);

// Sway starts its clients with SWAYSOCK set. Elsewhere the window is kept: GNOME Shell may give
// a new window no keyboard.
bool removed_output_stays_in_window() {
    if (!on_wayland() || SDL_getenv("SWAYSOCK") == nullptr) return false;
    SDL_version linked = {};
    SDL_GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_DROPS_REMOVED_OUTPUTS;
}

bool window_on_a_display(const App& app) { return SDL_GetWindowDisplayIndex(app.window) >= 0; }

// A size fitted to a display nobody measured would be a guess: there the game asks for none,
// and the window keeps the size it has, the frame fitted into it.
static bool fit_to_display(const App& app, const int display, const WindowBorders& borders, WindowSize& size) {
    SDL_Rect usable = {};
    if (!measure_usable_area(display, usable)) return false;
    size = fit_to_room(app, allow_for_unseen_desktop(usable, borders, on_wayland()));
    return true;
}

static void ask_for_window_size(App& app, const WindowSize& size) {
    SDL_SetWindowSize(app.window, size.w, size.h);
    app.size.asked = size;
    note_size_asked(app);
}

void note_size_asked(App& app) { app.size.check_due = SIZE_CHECK_ASKED; }

// Long enough for a loaded window manager's answer; each comparison is a round trip to the X
// server, so they are spaced and stop.
constexpr uint32_t SIZE_CHECK_SPAN_MS = 1500;
constexpr uint32_t SIZE_CHECK_EVERY_MS = 50;

// Our own two events come back from the X server within a pass or two.
constexpr uint32_t SIZE_TAKEN_WITHIN_MS = 250;

// The span is counted from the pass of the ask, which reads the clock anyway. Each comparison's
// answer is taken on a later pass; until the first one's has come, and until SDL has taken a
// size it was told, the size SDL believes may be one the window manager refused.
void follow_held_window_size(App& app, const uint32_t now) {
    if (follow_x11_window_size(app.sight.x11, app.window, now)) {
        app.size.told_unheard = 1;
        app.size.told_ms = now;
    }
    if (!x11_replies_awaited(app.sight.x11, now)) app.size.first_answer_owed = 0;
    if (app.size.check_due == SIZE_CHECK_ASKED) {
        app.size.asked_ms = now;
        app.size.check_due = SIZE_CHECK_RUNNING;
    } else if (app.size.check_due != SIZE_CHECK_RUNNING || now - app.size.checked_ms < SIZE_CHECK_EVERY_MS) {
        return;
    }
    app.size.checked_ms = now;
    if (now - app.size.asked_ms > SIZE_CHECK_SPAN_MS) app.size.check_due = SIZE_CHECK_NONE;
    if (ask_x11_window_size(app.sight.x11, app.window, now) && app.size.check_due == SIZE_CHECK_RUNNING &&
        app.size.checked_ms == app.size.asked_ms)
        app.size.first_answer_owed = 1;
}

void note_size_taken(App& app) { app.size.told_unheard = 0; }

bool frame_waits_for_size(const App& app, const uint32_t now) {
    if (app.size.first_answer_owed && x11_replies_awaited(app.sight.x11, now)) return true;
    return app.size.told_unheard && now - app.size.told_ms < SIZE_TAKEN_WITHIN_MS;
}

// Sets the size even when unchanged, so that a press of the size in play also puts
// back a window that something else resized. The size and the place are fitted to the display
// the window is on before it changes: a window across two monitors may have its centre on the
// other one once resized, where a size fitted to the first would not fit.
void fit_window_to_display(App& app, const WindowBorders& borders) {
    if (compositor_holds_window_size(app)) return;
    const int display = SDL_GetWindowDisplayIndex(app.window);
    WindowSize size = {};
    if (!fit_to_display(app, display, borders, size)) return;
    ask_for_window_size(app, size);
    keep_window_on(app, display, borders);
}

// Window managers report their decorations only after the window is shown.
// Only a size that changes is asked for: with it, SDL 2 puts a fixed-size window back where it
// last heard the window was, and the player may have moved it since.
void refit_on_new_borders(App& app, WindowBorders& known) {
    const WindowBorders now = window_borders(app);
    if (now == known) return;
    known = now;
    if (compositor_holds_window_size(app)) return;
    const int display = SDL_GetWindowDisplayIndex(app.window);
    WindowSize size = {};
    if (!fit_to_display(app, display, now, size)) return;
    if (size.w != app.size.asked.w || size.h != app.size.asked.h) ask_for_window_size(app, size);
    keep_window_on(app, display, now);
}
