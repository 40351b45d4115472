// SPDX-License-Identifier: MIT
// The watch on SDL's X11 window while the game runs: its sight (WM_STATE, map state) and the
// size a tiling window manager holds it at, asked on a connection of the game's own.
#include <sys/poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include <X11/X.h>
#include <X11/Xlib.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "desktop/sight.h"
#include "desktop/x11_watch.h"

// Xlib, which set the connection up, no longer knows its sequence once the watch writes on it:
// it is left open, never used again, for the process's life.
static Display* watch_display = nullptr;

void open_x11_window_watch(X11WindowWatch& watch, SDL_Window* const window) {
    watch = X11WindowWatch{};
    SDL_SysWMinfo info;
    // SDL 2.0.20 answers only a caller of its own minor version, and the X11 part of the record
    // is the same in every SDL 2: the version asked with is the one loaded, not the one built on.
    SDL_GetVersion(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* const display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (display == nullptr) return;
    watch.wm_state_atom = static_cast<uint32_t>(XInternAtom(display, "WM_STATE", False));
    // No reply of Xlib's is left to come on the socket.
    XSync(display, False);
    watch_display = display;
    watch.fd = ConnectionNumber(display);
    watch.window = static_cast<uint32_t>(info.info.x11.window);
    watch.next_request = static_cast<uint16_t>(XNextRequest(display));
    watch.open = 1;
}

// The X protocol's requests and packets, in the byte order Xlib chose: the machine's own.
constexpr uint8_t X_GET_WINDOW_ATTRIBUTES = 3;
constexpr uint8_t X_GET_GEOMETRY = 14;
constexpr uint8_t X_GET_PROPERTY = 20;
constexpr uint8_t X_SEND_EVENT = 25;
constexpr uint8_t X_TRANSLATE_COORDINATES = 40;
constexpr uint8_t X_CONFIGURE_NOTIFY = ConfigureNotify;
constexpr uint32_t X_STRUCTURE_NOTIFY_MASK = StructureNotifyMask;
constexpr uint8_t X_ERROR = 0;
constexpr uint8_t X_REPLY = 1;
constexpr uint8_t X_GENERIC_EVENT = 35;
// Clears the bit that marks an event sent by another client.
constexpr uint8_t X_PACKET_KIND_MASK = 0x7f;
constexpr size_t X_PACKET_SIZE = 32;
constexpr size_t X_MAP_STATE_AT = 26;
constexpr size_t X_PROPERTY_FORMAT_AT = 1;
constexpr size_t X_PROPERTY_TYPE_AT = 8;
constexpr size_t X_PROPERTY_ITEMS_AT = 16;
constexpr int X_PROPERTY_FORMAT_32 = 32;
constexpr size_t X_GEOMETRY_ROOT_AT = 8;
constexpr size_t X_GEOMETRY_WIDTH_AT = 16;
constexpr size_t X_GEOMETRY_HEIGHT_AT = 18;
constexpr size_t X_TRANSLATED_X_AT = 12;
constexpr size_t X_TRANSLATED_Y_AT = 14;
constexpr size_t X_CONFIGURE_EVENT_AT = 4;
constexpr size_t X_CONFIGURE_WINDOW_AT = 8;
constexpr size_t X_CONFIGURE_X_AT = 16;
constexpr size_t X_CONFIGURE_Y_AT = 18;
constexpr size_t X_CONFIGURE_WIDTH_AT = 20;
constexpr size_t X_CONFIGURE_HEIGHT_AT = 22;
// A SendEvent request: its head, destination and mask, then the event.
constexpr size_t X_SEND_EVENT_SIZE = 12 + X_PACKET_SIZE;
// A server that does not answer within this is given up on; the game does not hang on it.
constexpr int X_WAIT_MS = 200;

static void put_u16(uint8_t* const at, const uint16_t value) { memcpy(at, &value, sizeof value); }
static void put_u32(uint8_t* const at, const uint32_t value) { memcpy(at, &value, sizeof value); }
static uint16_t get_u16(const uint8_t* const at) {
    uint16_t value = 0;
    memcpy(&value, at, sizeof value);
    return value;
}
static uint32_t get_u32(const uint8_t* const at) {
    uint32_t value = 0;
    memcpy(&value, at, sizeof value);
    return value;
}

// Waits until the socket is ready for `events`, at most X_WAIT_MS.
static bool socket_ready(const int fd, const short events) {
    pollfd ready = {fd, events, 0};
    for (;;) {
        const int status = poll(&ready, 1, X_WAIT_MS);
        if (status > 0) return (ready.revents & events) != 0;
        if (status == 0 || errno != EINTR) return false;
    }
}

static bool write_all(const int fd, const uint8_t* const bytes, const size_t size) {
    size_t done = 0;
    while (done < size) {
        if (!socket_ready(fd, POLLOUT)) return false;
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
    }
    return true;
}

// Reads size bytes into `into`, or past them where `into` is null.
static bool read_all(const int fd, uint8_t* const into, const size_t size) {
    uint8_t scratch[X_PACKET_SIZE];
    size_t done = 0;
    while (done < size) {
        if (!socket_ready(fd, POLLIN)) return false;
        const size_t want = into != nullptr ? size - done : SDL_min(size - done, sizeof scratch);
        const ssize_t n = read(fd, into != nullptr ? into + done : scratch, want);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
    }
    return true;
}

// Late: no packet began within the wait, and the stream is still whole. Lost: it is not.
enum ReplyOutcome : uint8_t { REPLY_READ, REPLY_REFUSED, REPLY_LATE, REPLY_LOST };

// Waits for the next packet and reads its first 32 bytes.
static ReplyOutcome read_packet_head(const int fd, uint8_t (&head)[X_PACKET_SIZE]) {
    if (!socket_ready(fd, POLLIN)) return REPLY_LATE;
    return read_all(fd, head, X_PACKET_SIZE) ? REPLY_READ : REPLY_LOST;
}

// Reads up to the reply to request `sequence`: its first 32 bytes into head and as much of
// the rest as tail holds. Events (the watch asks for none, but some go to every client) and
// anything else before it are passed over.
static ReplyOutcome read_reply(const int fd, const uint16_t sequence, uint8_t (&head)[X_PACKET_SIZE],
                               uint8_t* const tail, const size_t tail_size) {
    for (;;) {
        const ReplyOutcome begun = read_packet_head(fd, head);
        if (begun != REPLY_READ) return begun;
        const uint8_t kind = head[0] & X_PACKET_KIND_MASK;
        const size_t extra = kind == X_REPLY || kind == X_GENERIC_EVENT ? 4 * size_t{get_u32(head + 4)} : 0;
        const bool ours = kind != X_REPLY && kind != X_ERROR ? false : get_u16(head + 2) == sequence;
        if (ours && kind == X_ERROR) return REPLY_REFUSED;
        const size_t kept = ours ? SDL_min(extra, tail_size) : 0;
        if (kept > 0 && !read_all(fd, tail, kept)) return REPLY_LOST;
        if (!read_all(fd, nullptr, extra - kept)) return REPLY_LOST;
        if (ours) return REPLY_READ;
    }
}

// A request of 32-bit words after its 4-byte head, whose length counts the head as a word;
// returns the bytes written.
static size_t put_request(uint8_t* const at, const uint8_t opcode, const std::initializer_list<uint32_t> words) {
    at[0] = opcode;
    at[1] = 0;  // GetProperty: leave the property in place; SendEvent: no propagation
    put_u16(at + 2, static_cast<uint16_t>(1 + words.size()));
    size_t offset = 4;
    for (const uint32_t word : words) {
        put_u32(at + offset, word);
        offset += 4;
    }
    return offset;
}

// A round trip that got no answer, whose last request was `last`: a late reply is read past
// before the next round, a lost stream closes the watch. True if that is what `outcome` was.
static bool gave_up(X11WindowWatch& watch, const ReplyOutcome outcome, const uint16_t last) {
    if (outcome == REPLY_LATE) {
        watch.behind = 1;
        watch.awaited = last;
    }
    if (outcome == REPLY_LOST) watch.open = 0;
    return outcome == REPLY_LATE || outcome == REPLY_LOST;
}

// Reads past the replies a busy server sent late, within one bounded wait; true once the
// stream is back in step, so that the next reply read is the next request's.
static bool caught_up(X11WindowWatch& watch) {
    if (!watch.open) return false;
    if (!watch.behind) return true;
    uint8_t head[X_PACKET_SIZE];
    const ReplyOutcome outcome = read_reply(watch.fd, watch.awaited, head, nullptr, 0);
    if (outcome == REPLY_LATE) return false;
    watch.behind = 0;
    if (outcome == REPLY_LOST) watch.open = 0;
    return watch.open != 0;
}

// WM_STATE holds a state and an icon window.
constexpr uint32_t WM_STATE_WORDS = 2;

X11Sight read_x11_sight(X11WindowWatch& watch) {
    X11Sight sight = {STATE_UNKNOWN, STATE_UNKNOWN};
    if (!caught_up(watch)) return sight;
    uint8_t requests[X_PACKET_SIZE];
    size_t size = put_request(requests, X_GET_WINDOW_ATTRIBUTES, {watch.window});
    size += put_request(
        requests + size, X_GET_PROPERTY, {watch.window, watch.wm_state_atom, watch.wm_state_atom, 0, WM_STATE_WORDS});
    const uint16_t attributes_request = watch.next_request;
    const uint16_t property_request = static_cast<uint16_t>(attributes_request + 1);
    watch.next_request = static_cast<uint16_t>(attributes_request + 2);

    uint8_t head[X_PACKET_SIZE];
    uint8_t value[WM_STATE_WORDS * 4];
    ReplyOutcome outcome = write_all(watch.fd, requests, size) ? REPLY_READ : REPLY_LOST;
    if (outcome != REPLY_LOST) outcome = read_reply(watch.fd, attributes_request, head, nullptr, 0);
    if (outcome == REPLY_READ) sight.map_state = head[X_MAP_STATE_AT];
    if (outcome == REPLY_READ || outcome == REPLY_REFUSED) {
        outcome = read_reply(watch.fd, property_request, head, value, sizeof value);
    }
    if (outcome == REPLY_READ && get_u32(head + X_PROPERTY_TYPE_AT) == watch.wm_state_atom &&
        head[X_PROPERTY_FORMAT_AT] == X_PROPERTY_FORMAT_32 && get_u32(head + X_PROPERTY_ITEMS_AT) >= 1) {
        sight.wm_state = static_cast<int32_t>(get_u32(value));
    }
    // Half an answer proves nothing: the window is not judged on it.
    if (gave_up(watch, outcome, property_request)) return {STATE_UNKNOWN, STATE_UNKNOWN};
    return sight;
}

// A ConfigureNotify as a window manager sends one in place of a change it does not make:
// synthetic, the window's place in root coordinates; a SendEvent request of it.
static size_t put_configure(uint8_t* const at, const uint32_t window, const int16_t x, const int16_t y,
                            const uint16_t width, const uint16_t height) {
    size_t size = put_request(at, X_SEND_EVENT, {window, X_STRUCTURE_NOTIFY_MASK});
    uint8_t* const event = at + size;
    memset(event, 0, X_PACKET_SIZE);
    event[0] = X_CONFIGURE_NOTIFY;
    // The event's window and the window configured; it is above no sibling (0, as zeroed).
    put_u32(event + X_CONFIGURE_EVENT_AT, window);
    put_u32(event + X_CONFIGURE_WINDOW_AT, window);
    put_u16(event + X_CONFIGURE_X_AT, static_cast<uint16_t>(x));
    put_u16(event + X_CONFIGURE_Y_AT, static_cast<uint16_t>(y));
    put_u16(event + X_CONFIGURE_WIDTH_AT, width);
    put_u16(event + X_CONFIGURE_HEIGHT_AT, height);
    size += X_PACKET_SIZE;
    put_u16(at + 2, static_cast<uint16_t>(size / 4));
    return size;
}

// SDL 2.26 takes the size asked for as the window's when the manager keeps its own, and hears of
// a new size only from a ConfigureNotify of a size other than the last one it heard, while a
// tiling manager's answer repeats the tile's. So the size SDL took is told first,
// then the real one, which SDL takes as a resize; and if the manager applies the size asked for
// after all, its own ConfigureNotify differs from the last one told and SDL takes that in turn.
bool follow_x11_window_size(X11WindowWatch& watch, SDL_Window* const window) {
    if (!caught_up(watch)) return false;
    uint8_t request[X_PACKET_SIZE];
    const size_t size = put_request(request, X_GET_GEOMETRY, {watch.window});
    const uint16_t geometry_request = watch.next_request;
    watch.next_request = static_cast<uint16_t>(geometry_request + 1);
    uint8_t head[X_PACKET_SIZE];
    ReplyOutcome outcome = write_all(watch.fd, request, size) ? REPLY_READ : REPLY_LOST;
    if (outcome != REPLY_LOST) outcome = read_reply(watch.fd, geometry_request, head, nullptr, 0);
    if (gave_up(watch, outcome, geometry_request) || outcome != REPLY_READ) return false;
    const uint32_t root = get_u32(head + X_GEOMETRY_ROOT_AT);
    const uint16_t width = get_u16(head + X_GEOMETRY_WIDTH_AT);
    const uint16_t height = get_u16(head + X_GEOMETRY_HEIGHT_AT);
    int sdl_w = 0;
    int sdl_h = 0;
    SDL_GetWindowSize(window, &sdl_w, &sdl_h);
    if (sdl_w <= 0 || sdl_h <= 0 || sdl_w > UINT16_MAX || sdl_h > UINT16_MAX || (width == sdl_w && height == sdl_h))
        return false;

    const uint16_t translate_request = watch.next_request;
    watch.next_request = static_cast<uint16_t>(translate_request + 1);
    outcome = write_all(watch.fd, request, put_request(request, X_TRANSLATE_COORDINATES, {watch.window, root, 0}))
                  ? REPLY_READ
                  : REPLY_LOST;
    if (outcome != REPLY_LOST) outcome = read_reply(watch.fd, translate_request, head, nullptr, 0);
    if (gave_up(watch, outcome, translate_request) || outcome != REPLY_READ) return false;
    const auto root_x = static_cast<int16_t>(get_u16(head + X_TRANSLATED_X_AT));
    const auto root_y = static_cast<int16_t>(get_u16(head + X_TRANSLATED_Y_AT));
    uint8_t events[2 * X_SEND_EVENT_SIZE];
    size_t events_size =
        put_configure(events, watch.window, root_x, root_y, static_cast<uint16_t>(sdl_w), static_cast<uint16_t>(sdl_h));
    events_size += put_configure(events + events_size, watch.window, root_x, root_y, width, height);
    watch.next_request = static_cast<uint16_t>(watch.next_request + 2);
    if (!write_all(watch.fd, events, events_size)) watch.open = 0;
    return watch.open != 0;
}
