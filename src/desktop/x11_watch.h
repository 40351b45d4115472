// SPDX-License-Identifier: MIT
// What the game asks the X server about SDL's window while it runs, where SDL does not tell it.
// Only x11_watch.cpp speaks to the X server for it; the rest of the game sees plain values.
#pragma once

#include <cstdint>

#include "desktop/sight.h"

struct SDL_Window;

// A connection of the game's own to SDL's X server, opened at start-up by Xlib, after which
// the game writes its few requests and reads their replies on the socket itself: every Xlib
// or XCB round trip allocates its reply, and the window is asked while the game runs.
struct X11WindowWatch {
    int32_t fd;
    uint32_t window;
    uint32_t wm_state_atom;
    // The sequence number of the next request, as the X server counts them (low 16 bits).
    uint16_t next_request;
    // A busy server's reply the bounded wait gave up on: it is read past before the next ask.
    uint16_t awaited;
    uint8_t behind;
    uint8_t open;
};

// Opens the watch on SDL's window when SDL runs on X11; the watch stays closed otherwise.
void open_x11_window_watch(X11WindowWatch& watch, SDL_Window* window);
// The window's WM_STATE and map state, read from the X server within a bounded wait;
// STATE_UNKNOWN for what could not be read, or while a late reply is still to come. A broken
// connection closes the watch.
X11Sight read_x11_sight(X11WindowWatch& watch);

// Where the X server holds SDL's window at a size other than the one SDL takes it to have (a
// tiling window manager keeps a fixed-size window at its tile's), tells SDL the real size, as
// a resize; true if it did. Nothing where the watch is closed (any other video driver).
// Allocates nothing: two round trips and two events on the watch.
bool follow_x11_window_size(X11WindowWatch& watch, SDL_Window* window);
