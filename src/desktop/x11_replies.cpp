// SPDX-License-Identifier: MIT
#include "desktop/x11_replies.h"

#include <cstdint>
#include <cstring>

#include <xcb/xproto.h>

#include "desktop/sight.h"

constexpr uint8_t FORMAT_32 = 32;

X11Sight x11_sight_from(const xcb_get_window_attributes_reply_t* const attributes,
                        const xcb_get_property_reply_t* const wm_state, const uint32_t wm_state_atom) {
    X11Sight sight = {STATE_UNKNOWN, STATE_UNKNOWN};
    if (attributes != nullptr) sight.map_state = attributes->map_state;
    // The state is the property's first word; the icon window after it is not needed.
    if (wm_state == nullptr || wm_state->type != wm_state_atom || wm_state->format != FORMAT_32 ||
        wm_state->value_len < 1 || xcb_get_property_value_length(wm_state) < static_cast<int>(sizeof(uint32_t)))
        return sight;
    uint32_t state = 0;
    memcpy(&state, xcb_get_property_value(wm_state), sizeof state);
    sight.wm_state = static_cast<int32_t>(state);
    return sight;
}

// A ConfigureNotify as a window manager sends one in place of a change it does not make:
// synthetic, the window's place in root coordinates, above no sibling.
static xcb_configure_notify_event_t configure_notify(const uint32_t window, const int16_t x, const int16_t y,
                                                     const uint16_t width, const uint16_t height) {
    xcb_configure_notify_event_t event = {};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = window;
    event.window = window;
    event.x = x;
    event.y = y;
    event.width = width;
    event.height = height;
    return event;
}

// SDL 2.26 takes the size asked for as the window's when the manager keeps its own, and hears of
// a new size only from a ConfigureNotify of a size other than the last one it heard, while a
// tiling manager's answer repeats the tile's. So the size SDL took is told first,
// then the real one, which SDL takes as a resize; and if the manager applies the size asked for
// after all, its own ConfigureNotify differs from the last one told and SDL takes that in turn.
bool held_size_events(const xcb_get_geometry_reply_t& geometry, const xcb_translate_coordinates_reply_t& place,
                      const uint32_t window, const int32_t sdl_w, const int32_t sdl_h,
                      xcb_configure_notify_event_t (&events)[2]) {
    if (sdl_w <= 0 || sdl_h <= 0 || sdl_w > UINT16_MAX || sdl_h > UINT16_MAX) return false;
    if (geometry.width == sdl_w && geometry.height == sdl_h) return false;
    events[0] =
        configure_notify(window, place.dst_x, place.dst_y, static_cast<uint16_t>(sdl_w), static_cast<uint16_t>(sdl_h));
    events[1] = configure_notify(window, place.dst_x, place.dst_y, geometry.width, geometry.height);
    return true;
}
