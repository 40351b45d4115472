// SPDX-License-Identifier: MIT
// Start-up guards, run before SDL starts: a closed standard descriptor is opened on
// /dev/null, so that no library connection (the X socket) takes its number; a diagnostic
// written to a pipe nobody reads fails quietly instead of killing the game.
#pragma once

#include <cstddef>
#include <cstdint>

void reopen_closed_standard_streams();
void ignore_broken_pipes();

// Without a display SDL falls back on a driver that shows no window. Unless that driver was
// asked for by name (SDL_VIDEODRIVER, a comma-separated list), the start-up fails: one
// "SDL_Init: " line, SDL shut down, and true returned.
bool is_unasked_window_less_driver(const char* driver, const char* asked);
bool refuse_window_less_fallback(const char* driver);

// SDL probes Wayland even where no compositor can be reached, and libwayland then writes a
// complaint of its own to stderr. libwayland's rule: WAYLAND_SOCKET hands over a connection;
// otherwise WAYLAND_DISPLAY (wayland-0 where unset) is a socket path, relative to
// XDG_RUNTIME_DIR unless absolute, and a runtime folder that is not an absolute path is refused.
bool wayland_may_be_reachable(const char* socket, const char* display, const char* runtime_dir);

// Writes into INTO the comma-separated list of DRIVERS, in their order, that may show a window
// where no Wayland display can be reached: never wayland nor a window-less one, and x11 only
// with an X11 display. False if the list does not fit.
bool drivers_past_wayland(const char* const* drivers, int32_t count, bool x11_display, char* into, size_t size);

// Before SDL_Init: where no driver was asked for and no Wayland display can be reached, SDL is
// asked for the drivers that may show a window, so that it does not probe Wayland. Where there
// is none, the start-up fails here: one "SDL_Init: " line, and false returned.
bool steer_past_unreachable_wayland();

// The "SDL_Init: " line for a failed SDL_Init: SDL's own error, or, where SDL found none of the
// drivers the game steered it to, that there is no display.
void report_init_failure();

// SDL 2.24 to 2.27 take Xlib's text of a key for Latin-1 and convert it into a block with no
// room for the terminator once it fills four bytes, which the UTF-8 character type makes of
// every Cyrillic, Greek or Hebrew letter: SDL then reads past the block at each of their
// releases. Before SDL_Init, on those SDLs, Xlib is told to give a key's text in Latin-1, as
// they expect; the game reads no key's text.
void keep_x_key_text_latin1();
