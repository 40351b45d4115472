// SPDX-License-Identifier: MIT
// The watch on SDL's X11 window while the game runs: its sight (WM_STATE, map state) and the
// size a tiling window manager holds it at, asked through XCB on a connection of the game's own.
// Each reply is XCB's block, freed as soon as it is read.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xproto.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "desktop/sight.h"
#include "desktop/x11_replies.h"
#include "desktop/x11_watch.h"

// At start-up, where waiting on the server is what every X client does.
static bool learn_atom_and_root(X11WindowWatch& watch) {
    static constexpr char WM_STATE_NAME[] = "WM_STATE";
    xcb_connection_t* const c = watch.connection;
    const xcb_intern_atom_cookie_t atom_asked = xcb_intern_atom(c, 0, sizeof WM_STATE_NAME - 1, WM_STATE_NAME);
    const xcb_get_geometry_cookie_t geometry_asked = xcb_get_geometry(c, watch.window);
    xcb_intern_atom_reply_t* const atom = xcb_intern_atom_reply(c, atom_asked, nullptr);
    xcb_get_geometry_reply_t* const geometry = xcb_get_geometry_reply(c, geometry_asked, nullptr);
    const bool known = atom != nullptr && geometry != nullptr;
    if (known) {
        watch.wm_state_atom = atom->atom;
        watch.root = geometry->root;
    }
    free(atom);
    free(geometry);
    return known;
}

void open_x11_window_watch(X11WindowWatch& watch, SDL_Window* const window) {
    watch = X11WindowWatch{};
    SDL_SysWMinfo info;
    // SDL 2.0.20 answers only a caller of its own minor version, and the X11 part of the record
    // is the same in every SDL 2: the version asked with is the one loaded, not the one built on.
    SDL_GetVersion(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    watch.connection = xcb_connect(XDisplayString(info.info.x11.display), nullptr);
    watch.window = static_cast<uint32_t>(info.info.x11.window);
    watch.open = 1;
    if (xcb_connection_has_error(watch.connection) || !learn_atom_and_root(watch)) close_x11_window_watch(watch);
}

void close_x11_window_watch(X11WindowWatch& watch) {
    if (watch.connection != nullptr) xcb_disconnect(watch.connection);
    watch = X11WindowWatch{};
}

// The requests asked are on their way, or the connection is broken and the watch closes.
static bool sent(X11WindowWatch& watch) {
    if (xcb_flush(watch.connection) > 0) return true;
    close_x11_window_watch(watch);
    return false;
}

static bool may_ask(const X11WindowWatch& watch, const X11Round& round) { return watch.open && !round.owed; }

static void asked(X11Round& round, const uint32_t first, const uint32_t second, const uint32_t now) {
    round = X11Round{first, second, now, 1, 0};
}

// Nothing the watch asks for is an event, but a few go to every client (MappingNotify).
static void pass_over_events(xcb_connection_t* const c) {
    while (xcb_generic_event_t* const event = xcb_poll_for_queued_event(c)) free(event);
}

enum RoundOutcome : uint8_t { ROUND_NONE, ROUND_OWED, ROUND_ANSWERED, ROUND_GIVEN_UP, ROUND_LOST };

// Where the round is answered, its two replies are written to first and second, null for a
// request the server refused; the caller frees them.
static RoundOutcome take_round(X11WindowWatch& watch, X11Round& round, const uint32_t now, void*& first,
                               void*& second) {
    first = nullptr;
    second = nullptr;
    if (!watch.open || !round.owed) return ROUND_NONE;
    xcb_generic_error_t* refused = nullptr;
    const int second_in = xcb_poll_for_reply(watch.connection, round.second, &second, &refused);
    free(refused);
    // The second's reply read, the first's has been too: it does not wait either.
    refused = nullptr;
    if (second_in) xcb_poll_for_reply(watch.connection, round.first, &first, &refused);
    free(refused);
    pass_over_events(watch.connection);
    const auto dropped = [&](const RoundOutcome outcome) {
        free(first);
        free(second);
        first = nullptr;
        second = nullptr;
        return outcome;
    };
    if (xcb_connection_has_error(watch.connection)) {
        close_x11_window_watch(watch);
        return dropped(ROUND_LOST);
    }
    if (!second_in) {
        if (round.given_up || now - round.asked_ms <= X11_WAIT_MS) return ROUND_OWED;
        round.given_up = 1;
        return ROUND_GIVEN_UP;
    }
    const bool late = round.given_up != 0;
    round = X11Round{};
    return late ? dropped(ROUND_NONE) : ROUND_ANSWERED;
}

// WM_STATE holds a state and an icon window.
constexpr uint32_t WM_STATE_WORDS = 2;

bool ask_x11_sight(X11WindowWatch& watch, const uint32_t now) {
    if (!may_ask(watch, watch.sight)) return false;
    xcb_connection_t* const c = watch.connection;
    const xcb_get_window_attributes_cookie_t attributes = xcb_get_window_attributes(c, watch.window);
    const xcb_get_property_cookie_t wm_state =
        xcb_get_property(c, 0, watch.window, watch.wm_state_atom, watch.wm_state_atom, 0, WM_STATE_WORDS);
    if (!sent(watch)) return false;
    asked(watch.sight, attributes.sequence, wm_state.sequence, now);
    return true;
}

bool take_x11_sight(X11WindowWatch& watch, const uint32_t now, X11Sight& sight) {
    void* attributes = nullptr;
    void* wm_state = nullptr;
    const RoundOutcome outcome = take_round(watch, watch.sight, now, attributes, wm_state);
    sight = {STATE_UNKNOWN, STATE_UNKNOWN};
    if (outcome == ROUND_ANSWERED) {
        sight = x11_sight_from(static_cast<const xcb_get_window_attributes_reply_t*>(attributes),
                               static_cast<const xcb_get_property_reply_t*>(wm_state),
                               watch.wm_state_atom);
    }
    free(attributes);
    free(wm_state);
    return outcome == ROUND_ANSWERED || outcome == ROUND_GIVEN_UP || outcome == ROUND_LOST;
}

static SdlWindowPlace sdl_window_place(SDL_Window* const window) {
    SdlWindowPlace place = {};
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.w, &place.h);
    return place;
}

bool ask_x11_window_size(X11WindowWatch& watch, SDL_Window* const window, const uint32_t now) {
    if (!may_ask(watch, watch.size)) return false;
    watch.size_asked_at = sdl_window_place(window);
    xcb_connection_t* const c = watch.connection;
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, watch.window);
    const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(c, watch.window, watch.root, 0, 0);
    if (!sent(watch)) return false;
    asked(watch.size, geometry.sequence, place.sequence, now);
    return true;
}

constexpr size_t X_EVENT_SIZE = 32;
static_assert(sizeof(xcb_configure_notify_event_t) <= X_EVENT_SIZE);

bool follow_x11_window_size(X11WindowWatch& watch, SDL_Window* const window, const uint32_t now) {
    void* geometry = nullptr;
    void* place = nullptr;
    const RoundOutcome outcome = take_round(watch, watch.size, now, geometry, place);
    const bool answered = outcome == ROUND_ANSWERED && geometry != nullptr && place != nullptr;
    const SdlWindowPlace sdl = answered ? sdl_window_place(window) : SdlWindowPlace{};
    xcb_configure_notify_event_t events[2];
    const bool held = answered && sdl == watch.size_asked_at &&
                      held_size_events(*static_cast<const xcb_get_geometry_reply_t*>(geometry),
                                       *static_cast<const xcb_translate_coordinates_reply_t*>(place),
                                       watch.window,
                                       sdl.w,
                                       sdl.h,
                                       events);
    free(geometry);
    free(place);
    if (!held) return false;
    for (const xcb_configure_notify_event_t& event : events) {
        // Every event goes in 32 bytes; XCB's record of this one is shorter.
        char packet[X_EVENT_SIZE] = {};
        memcpy(packet, &event, sizeof event);
        xcb_send_event(watch.connection, 0, watch.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, packet);
    }
    return sent(watch);
}

static bool awaited(const X11Round& round, const uint32_t now) {
    return round.owed && !round.given_up && now - round.asked_ms <= X11_WAIT_MS;
}

bool x11_replies_awaited(const X11WindowWatch& watch, const uint32_t now) {
    return watch.open && (awaited(watch.sight, now) || awaited(watch.size, now));
}
