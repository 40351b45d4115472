// SPDX-License-Identifier: MIT
// Whether anybody sees the window where SDL does not say so: what the X server holds of it,
// and how long the compositor keeps the game's presents waiting for a frame callback.
#pragma once

#include <cstdint>

struct App;

// WM_STATE's states, as the window manager sets them, and the X server's map states.
constexpr int32_t WM_STATE_WITHDRAWN = 0;
constexpr int32_t WM_STATE_NORMAL = 1;
constexpr int32_t WM_STATE_ICONIC = 3;
constexpr int32_t MAP_STATE_UNMAPPED = 0;
constexpr int32_t MAP_STATE_UNVIEWABLE = 1;
constexpr int32_t MAP_STATE_VIEWABLE = 2;
// No reading: no WM_STATE property, or the X server did not answer.
constexpr int32_t STATE_UNKNOWN = -1;

struct X11Sight {
    int32_t wm_state;
    int32_t map_state;
};

// Iconic or withdrawn by the window manager, or not viewable (its frame unmapped, as on
// another workspace): nobody sees it. A state that could not be read proves nothing.
bool x11_unseen(X11Sight sight);

// How often the X server is asked while the window is unfocused: the window manager tells the
// game nothing of a workspace switch, and a read every pass would cost what is being saved.
constexpr uint32_t X11_SIGHT_EVERY_MS = 250;
// Whether this pass asks the X server: only while the player is away from the window, at once
// on SDL's news of focus or visibility, else every X11_SIGHT_EVERY_MS; never with the watch closed.
bool x11_sight_due(const App& app, uint32_t now);

// SDL's Wayland swap waits for the compositor's frame callback at most 3000 / refresh ms on
// SDL 2.30 and later (10000 / refresh on 2.0.20 to 2.28, 50 ms on SDL 3) and then presents
// anyway; a compositor that does not show the window sends no callback.
struct PresentWatch {
    // Only Wayland's swap waits for the compositor: elsewhere a slow present is a slow machine.
    uint8_t paced_by_compositor;
    // The shortest of those waits at the display's refresh; 0 until it is read.
    uint32_t timeout_ms;
    int32_t slow_in_row;
    uint32_t slow_ms_in_row;
    // Judged not shown: a frame only now and then.
    uint8_t unseen;
    // One frame at once, whose present tells whether the compositor takes frames again.
    uint8_t look_now;
    uint32_t last_frame_ms;
};

// Reads the refresh of the window's display into the watch's timeout (60 Hz where unknown).
void watch_display_refresh(App& app);
// The shortest frame-callback wait of any SDL at this refresh (Hz; 0 or less: unknown, 60).
uint32_t frame_callback_timeout_ms(int32_t refresh_hz);
// A present that took at least this long waited out the whole wait.
uint32_t slow_present_ms(uint32_t timeout_ms);
// A run this long, of at least this many slow presents, means nobody takes the frames.
constexpr uint32_t UNSEEN_AFTER_MS = 250;
constexpr int32_t UNSEEN_AFTER_PRESENTS = 3;
// While not shown, one frame this often, to see the compositor take frames again.
constexpr uint32_t UNSEEN_FRAME_EVERY_MS = 3000;

// The player has left the window and the game stands still (paused, over or under the
// help): only such a window may be judged unseen without SDL or the X server saying so.
bool left_standing_still(const App& app);

// Records one present's time; a fast one, one while the player is at the window, or any
// present not paced by a compositor ends the run and any judgement of not being shown.
void note_present(PresentWatch& watch, uint32_t took_ms, bool left_still);
// A key, the focus back, or SDL reporting the window shown: frames every pass again.
void back_in_view(PresentWatch& watch);
// A sign short of that (SDL's focus without the keyboard): one frame now, judged by its present.
void look_again(PresentWatch& watch);

// Whether this pass draws: never while hidden, now and then while judged not shown.
bool draws_this_pass(const App& app, uint32_t now);
