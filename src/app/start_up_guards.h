// SPDX-License-Identifier: MIT
// Start-up guards, run before SDL starts: a closed standard descriptor is opened on
// /dev/null, so that no library connection (the X socket) takes its number; a diagnostic
// written to a pipe nobody reads fails quietly instead of killing the game.
#pragma once

void reopen_closed_standard_streams();
void ignore_broken_pipes();

// Without a display SDL falls back on a driver that shows no window. Unless that driver was
// asked for by name (SDL_VIDEODRIVER, a comma-separated list), the start-up fails: one
// "SDL_Init: " line, SDL shut down, and true returned.
bool is_unasked_window_less_driver(const char* driver, const char* asked);
bool refuse_window_less_fallback(const char* driver);
