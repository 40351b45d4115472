// SPDX-License-Identifier: MIT
// What the watch decides from the X server's replies, as XCB hands them over: pure functions,
// apart from the connection (x11_watch.cpp).
#pragma once

#include <cstdint>

#include <xcb/xproto.h>

#include "desktop/sight.h"

// The sight from a round's two replies; a null reply is a request the server refused.
X11Sight x11_sight_from(const xcb_get_window_attributes_reply_t* attributes, const xcb_get_property_reply_t* wm_state,
                        uint32_t wm_state_atom);

// Where the server holds the window (geometry, and place: its top-left on the root) at a size
// other than SDL's, the two synthetic ConfigureNotify that make SDL take the server's: SDL's own
// size first, then the real one, both at the window's place. False where the sizes agree or
// SDL's cannot be told in an event.
bool held_size_events(const xcb_get_geometry_reply_t& geometry, const xcb_translate_coordinates_reply_t& place,
                      uint32_t window, int32_t sdl_w, int32_t sdl_h, xcb_configure_notify_event_t (&events)[2]);
