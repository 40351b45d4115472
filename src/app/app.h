// SPDX-License-Identifier: MIT
// Application shell: the one record and the main loop. The loop's other parts have headers of
// their own here (layout.h, keyboard.h); what the desktop tells the game is in src/desktop/.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "desktop/sight.h"
#include "desktop/x11_watch.h"
#include "game/game.h"

constexpr int32_t MAX_TICKS_PER_FRAME = 4;
// The letter keys, A to Z by their places on a US keyboard.
constexpr int32_t LETTER_KEYS = SDL_SCANCODE_Z - SDL_SCANCODE_A + 1;
// The longest a hidden window's pass waits for an event: a show, a key or a close ends the
// wait at once, and this bounds it where a driver cannot wait, or notices a signal's quit only
// on waking.
constexpr int HIDDEN_WAIT_MS = 100;

enum SizeCheck : uint8_t { SIZE_CHECK_NONE, SIZE_CHECK_ASKED, SIZE_CHECK_RUNNING };

struct WindowSize {
    int32_t w;
    int32_t h;
};

// How the letter keys are bound on the layout in use (keyboard.h).
struct LetterKeys {
    // The layout's letter keys give no Latin letter, so they go by their US places.
    uint8_t non_latin_layout;
    // The code each letter key's press went by while it is down, else 0: its release goes by it.
    SDL_Keycode presses[LETTER_KEYS];
};

// The size the game asks for and the one it gets (window_fit.h).
struct WindowSizing {
    // The X11 desktop's scale, read once at start-up (desktop_scale.h); the window is asked
    // for at the layout's size times it. 0, never read, counts as 1.
    double desktop_scale;
    // The size last given to SDL, which the window manager may override.
    WindowSize asked;
    // Whether the X server's size of the window is still to be compared with SDL's after the
    // last size asked for, since when, and when it last was.
    uint8_t check_due;
    uint32_t asked_ms;
    uint32_t checked_ms;
    // SDL has been told the X server's size and has not yet taken it, since when: until it has,
    // a frame would be drawn at the size SDL believes, into a corner of the window.
    uint8_t told_unheard;
    uint32_t told_ms;
    // The first comparison after the last ask is still to be answered by the X server.
    uint8_t first_answer_owed;
    // On Wayland, why the window is resizable (window_fit.cpp): the compositor holds it at a
    // size of its own, or, under SDL 3, it was judged unseen since the player left it.
    uint8_t held;
    uint8_t open_while_unseen;
};

// Whether the player is there and anybody sees the window (sight.h).
struct WindowSight {
    // The player has left the window: it lost the keyboard (until it has it back), or it is
    // minimised or hidden (until it is shown). A hidden window is not drawn.
    uint8_t unfocused;
    // SDL reported focus gained without the keyboard (events.cpp): its arrival brings the player.
    uint8_t keyboard_awaited;
    uint8_t hidden;
    // Where SDL says nothing: the X server holds the window iconic, withdrawn or not viewable,
    // as read while the player is away, at once when SDL reports a change of focus or
    // visibility (window_news), else now and then.
    uint8_t x11_unseen;
    uint8_t window_news;
    uint32_t last_x11_read_ms;
    X11WindowWatch x11;
    // Or the compositor takes none of the frames, as their presents' times show.
    PresentWatch presents;
};

// The frame is drawn at the layout's size into this target, when the renderer offers one,
// and copied onto the window's output at place; without it, and where that place is the
// whole output at one to one, the frame goes straight to the output (frame_fit.h).
struct FrameTarget {
    SDL_Texture* texture;
    SDL_Rect place;
};

struct App {
    SDL_Window* window;
    SDL_Renderer* renderer;
    GameState game;
    int32_t cell_px;
    int32_t board_px;
    int32_t window_w;
    int32_t window_h;
    int32_t board_x;
    int32_t board_y;
    uint8_t quit;
    uint8_t strafe_left_held;
    uint8_t strafe_right_held;
    int32_t hold_drow;
    int32_t hold_dcol;
    uint32_t last_repeat_ms;
    uint32_t frame_count;
    // What the shell keeps of the keyboard and the desktop besides.
    LetterKeys letters;
    WindowSizing size;
    WindowSight sight;
    FrameTarget frame;
    // SDL's record of the window may hold an output SDL has freed (removed_output_stays_in_window):
    // the window is made anew once SDL has a display to make it on.
    uint8_t window_holds_freed_output;
};

int run();

// Empties SDL's event queue: the close, key presses and releases for the keyboard, window
// changes that need the renderer fitted again, and the player leaving the window, which
// pauses a running game.
void drain_events(App& app);

// Runs the logic ticks due at now against the tick anchor and returns how many ran.
int32_t run_due_ticks(App& app, uint32_t now, uint32_t& anchor);
