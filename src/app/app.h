// Application shell: the SDL window and renderer, the layout, the main loop and the keyboard.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "game/game.h"

constexpr int32_t MAX_TICKS_PER_FRAME = 4;
constexpr uint32_t REPEAT_MS = 90;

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
};

int run();

// Layout: the six layout fields for the board size in play.
void compute_layout(App& app);
void apply_layout(App& app);

// Keyboard.
void on_key_down(App& app, SDL_Keycode key);
void on_key_up(App& app, SDL_Keycode key);
void repeat_held_keys(App& app, uint32_t now);
