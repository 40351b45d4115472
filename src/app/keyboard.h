// SPDX-License-Identifier: MIT
// The keyboard: bindings, releases and the held-key repeat.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "app/app.h"

constexpr uint32_t REPEAT_MS = 90;

// The bindings of one key code.
void on_key_down(App& app, SDL_Keycode key);
void on_key_up(App& app, SDL_Keycode key);

// A key event as SDL reports it, bound by bound_key; a letter key's release goes by the code its
// press went by, so a key held while the layout changes is still let go.
void on_key_down(App& app, const SDL_Keysym& keysym);
void on_key_up(App& app, const SDL_Keysym& keysym);
// The code a key event is bound by: its own, except that on a layout whose letter keys give no
// Latin letter, a letter key is its US letter.
SDL_Keycode bound_key(SDL_Keycode key, SDL_Scancode scancode, uint8_t non_latin_layout);
// Whether any letter key gives a Latin letter, from the letter keys' codes, A to Z.
bool latin_layout(const SDL_Keycode (&letters)[LETTER_KEYS]);
// Takes the layout from SDL's keymap: at start, and whenever SDL reports that it changed.
void read_keymap(App& app);
void repeat_held_keys(App& app, uint32_t now);
