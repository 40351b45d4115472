// SPDX-License-Identifier: MIT
// What the game asks the X server about SDL's window while it runs, where SDL does not tell it.
// Only x11_watch.cpp speaks to the X server for it; the rest of the game sees plain values.
#pragma once

#include <cstdint>

#include "desktop/sight.h"

struct SDL_Window;
struct xcb_connection_t;

// Two requests sent on one pass, whose replies are taken on a later one: the loop never waits
// on the X server.
struct X11Round {
    // XCB's sequence numbers of the two; the server answers the first before the second.
    uint32_t first;
    uint32_t second;
    uint32_t asked_ms;
    uint8_t owed;
    // Not answered within X11_WAIT_MS: its replies are freed unread when they come.
    uint8_t given_up;
};

// Where SDL takes the window to be, inside its decorations, and its size.
struct SdlWindowPlace {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    friend bool operator==(const SdlWindowPlace&, const SdlWindowPlace&) = default;
};

// A connection of the game's own to SDL's X server, opened at start-up through XCB.
struct X11WindowWatch {
    xcb_connection_t* connection;
    uint32_t window;
    // The root of the window's screen, where TranslateCoordinates places it.
    uint32_t root;
    uint32_t wm_state_atom;
    // GetWindowAttributes and GetProperty WM_STATE.
    X11Round sight;
    // GetGeometry and TranslateCoordinates, and SDL's place of the window when they were asked.
    X11Round size;
    SdlWindowPlace size_asked_at;
    uint8_t open;
};

// A round that takes longer than this is given up on; a busy server's late answer does not
// close the watch, and no new round of its kind is asked until it has come.
constexpr uint32_t X11_WAIT_MS = 200;

// Opens the watch on SDL's window when SDL runs on X11; the watch stays closed otherwise.
void open_x11_window_watch(X11WindowWatch& watch, SDL_Window* window);
void close_x11_window_watch(X11WindowWatch& watch);

// Asks for the window's WM_STATE and map state; true if it asked, false while the last round
// is still owed or the watch is closed.
bool ask_x11_sight(X11WindowWatch& watch, uint32_t now);
// True once the round asked has an outcome, written to sight: the reading, with STATE_UNKNOWN
// for what the server refused; or all STATE_UNKNOWN where the round was given up on or the
// connection broke, which closes the watch.
bool take_x11_sight(X11WindowWatch& watch, uint32_t now, X11Sight& sight);

// Asks where the X server holds the window and at what size; true if it asked.
bool ask_x11_window_size(X11WindowWatch& watch, SDL_Window* window, uint32_t now);
// Takes that round's replies once they have come. Where the server holds the window at a size
// other than the one SDL takes it to have (a tiling window manager keeps a fixed-size window
// at its tile's), tells SDL the real size, as a resize; true if it did. An answer from before
// SDL moved or resized the window is out of date, and tells nothing: the window may have
// moved since, and SDL would take the old place.
bool follow_x11_window_size(X11WindowWatch& watch, SDL_Window* window, uint32_t now);

// Whether a round is owed and still within its wait: the pass that takes it should come soon.
bool x11_replies_awaited(const X11WindowWatch& watch, uint32_t now);
