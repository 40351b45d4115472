// SPDX-License-Identifier: MIT
// Application shell: the SDL window and renderer, the layout, the main loop and the keyboard.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "game/game.h"

constexpr int32_t MAX_TICKS_PER_FRAME = 4;
constexpr uint32_t REPEAT_MS = 90;

struct WindowSize {
    int32_t w;
    int32_t h;
};

struct App {
    SDL_Window* window;
    SDL_Renderer* renderer;
    GameState game;
    int32_t cell_px;
    int32_t board_px;
    int32_t window_w;
    int32_t window_h;
    // The size last given to SDL for the window, which the window manager may override.
    WindowSize asked_size;
    int32_t board_x;
    int32_t board_y;
    uint8_t quit;
    uint8_t strafe_left_held;
    uint8_t strafe_right_held;
    int32_t hold_drow;
    int32_t hold_dcol;
    uint32_t last_repeat_ms;
    uint32_t frame_count;
};

int run();

// Empties SDL's event queue: the close, key presses and releases for the keyboard, and
// window changes that need the renderer fitted again.
void drain_events(App& app);

// Layout: the six layout fields for the board size in play.
void compute_layout(App& app);
void apply_layout(App& app);

// Runs the logic ticks due at now against the tick anchor and returns how many ran.
int32_t run_due_ticks(App& app, uint32_t now, uint32_t& anchor);

// Drawing stays in the layout's window coordinates; the renderer maps them onto
// whatever output the window really has.
void fit_renderer_to_window(App& app);

// The window fitting the usable area of its display, decorations included.
struct WindowBorders {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
    friend bool operator==(const WindowBorders&, const WindowBorders&) = default;
};
// The layout's own size where it fits, else the largest size of its proportions that does.
WindowSize fit_window_size(const SDL_Rect& usable, const WindowBorders& borders, int32_t layout_w, int32_t layout_h);
// Where the window (x, y of its inside) must go to lie wholly inside, moved as little as possible.
SDL_Point keep_window_inside(const SDL_Rect& usable, const WindowBorders& borders, const SDL_Rect& window);
WindowBorders window_borders(const App& app);
WindowSize first_window_size(const App& app);
void keep_window_on_screen(App& app, const WindowBorders& borders);
void fit_window_to_display(App& app, const WindowBorders& borders);
// Refits the window when the decorations differ from the known ones, and remembers them.
void refit_on_new_borders(App& app, WindowBorders& known);

// Takes the user's character-type locale, or C.UTF-8 where that one is not UTF-8,
// so that the window system receives the title as UTF-8.
void use_utf8_ctype();

// Start-up guards, run before SDL starts: a closed standard descriptor is opened on
// /dev/null, so that no library connection (the X socket) takes its number; a diagnostic
// written to a pipe nobody reads fails quietly instead of killing the game.
void reopen_closed_standard_streams();
void ignore_broken_pipes();

// Without a display SDL falls back on a driver that shows no window. Unless that driver was
// asked for by name (SDL_VIDEODRIVER, a comma-separated list), the start-up fails: one
// "SDL_Init: " line, SDL shut down, and true returned.
bool is_unasked_window_less_driver(const char* driver, const char* asked);
bool refuse_window_less_fallback(const char* driver);

// Keyboard.
void on_key_down(App& app, SDL_Keycode key);
void on_key_up(App& app, SDL_Keycode key);
void repeat_held_keys(App& app, uint32_t now);
