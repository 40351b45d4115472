// SPDX-License-Identifier: MIT
// The keyboard: bindings, releases and the held-key repeat.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "app/app.h"

constexpr uint32_t REPEAT_MS = 90;

void on_key_down(App& app, SDL_Keycode key);
void on_key_up(App& app, SDL_Keycode key);
void repeat_held_keys(App& app, uint32_t now);
