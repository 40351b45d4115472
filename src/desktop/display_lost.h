// SPDX-License-Identifier: MIT
// The display server ending the game's connection: not the player's quit, and said so on
// standard error, with status 1.
#pragma once

#include <SDL.h>

constexpr int DISPLAY_LOST_STATUS = 1;

// From here on, an X server that goes away ends the game with the game's own line in place of
// Xlib's. Xlib ends the process there, whoever's connection it was.
void catch_lost_x11_display();
// SDL's Wayland driver turns a connection the compositor ended into its quit event: whether the
// quit came from there.
bool wayland_display_lost(SDL_Window* window);
void say_display_lost();
