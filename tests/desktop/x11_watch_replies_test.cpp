// SPDX-License-Identifier: MIT
// What the watch makes of the X server's replies: the decisions from XCB's records, then its
// rounds over XCB against a server played by the test on the other end of a socket pair,
// answering on time, late (a busy server), with errors, or gone.
#include <sys/poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include "desktop/sight.h"
#include "desktop/x11_replies.h"
#include "desktop/x11_watch.h"

namespace {

constexpr uint32_t WM_STATE_ATOM = 300;
constexpr uint32_t WINDOW = 0x400001;

// A GetProperty reply for WM_STATE as XCB hands it over: the record, then the value.
struct PropertyReply {
    xcb_get_property_reply_t head;
    uint32_t value[2];
};

PropertyReply wm_state_reply(const uint32_t type, const uint8_t format, const uint32_t items, const uint32_t state) {
    PropertyReply reply = {};
    reply.head.response_type = XCB_GET_PROPERTY;
    reply.head.format = format;
    reply.head.type = type;
    reply.head.value_len = items;
    reply.head.length = items;
    reply.value[0] = state;
    return reply;
}

struct SightCase {
    const char* name;
    bool attributes_refused;
    bool property_refused;
    PropertyReply property;
    X11Sight want;
};

const SightCase SIGHT_CASES[] = {
    {"both read",
     false,
     false,
     wm_state_reply(WM_STATE_ATOM, 32, 2, WM_STATE_ICONIC),
     {WM_STATE_ICONIC, MAP_STATE_UNMAPPED}},
    {"the attributes refused",
     true,
     false,
     wm_state_reply(WM_STATE_ATOM, 32, 2, WM_STATE_NORMAL),
     {WM_STATE_NORMAL, STATE_UNKNOWN}},
    {"the property refused (the window gone)", false, true, {}, {STATE_UNKNOWN, MAP_STATE_UNMAPPED}},
    // No WM_STATE: the reply's type is None.
    {"no property", false, false, wm_state_reply(XCB_ATOM_NONE, 0, 0, 0), {STATE_UNKNOWN, MAP_STATE_UNMAPPED}},
    {"a property of another type",
     false,
     false,
     wm_state_reply(XCB_ATOM_CARDINAL, 32, 2, WM_STATE_ICONIC),
     {STATE_UNKNOWN, MAP_STATE_UNMAPPED}},
    {"a property in bytes",
     false,
     false,
     wm_state_reply(WM_STATE_ATOM, 8, 8, WM_STATE_ICONIC),
     {STATE_UNKNOWN, MAP_STATE_UNMAPPED}},
    {"a property without items",
     false,
     false,
     wm_state_reply(WM_STATE_ATOM, 32, 0, WM_STATE_ICONIC),
     {STATE_UNKNOWN, MAP_STATE_UNMAPPED}},
};

TEST(X11Replies, TheSightIsReadFromWhatTheServerAnswered) {
    for (const SightCase& c : SIGHT_CASES) {
        SCOPED_TRACE(c.name);
        xcb_get_window_attributes_reply_t attributes = {};
        attributes.map_state = XCB_MAP_STATE_UNMAPPED;
        const X11Sight sight = x11_sight_from(c.attributes_refused ? nullptr : &attributes,
                                              c.property_refused ? nullptr : &c.property.head,
                                              WM_STATE_ATOM);
        EXPECT_EQ(sight.wm_state, c.want.wm_state);
        EXPECT_EQ(sight.map_state, c.want.map_state);
    }
}

// The right-hand tile of a split workspace on a second monitor: its place is away from 0 on
// both axes, and different on each, so an axis read for the other shows.
TEST(X11Replies, TheFollowTellsSdlOfTheTileAtTheWindowsPlaceOnTheRoot) {
    xcb_get_geometry_reply_t geometry = {};
    geometry.width = 956;
    geometry.height = 1056;
    xcb_translate_coordinates_reply_t place = {};
    place.dst_x = 2882;
    place.dst_y = 22;
    xcb_configure_notify_event_t events[2] = {};
    ASSERT_TRUE(held_size_events(geometry, place, WINDOW, 664, 764, events));
    struct Configured {
        int32_t x, y, w, h;
    };
    const Configured wanted[2] = {{2882, 22, 664, 764}, {2882, 22, 956, 1056}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "SDL's size" : "the tile's");
        EXPECT_EQ(events[i].response_type, XCB_CONFIGURE_NOTIFY);
        EXPECT_EQ(events[i].event, WINDOW);
        EXPECT_EQ(events[i].window, WINDOW);
        EXPECT_EQ(events[i].x, wanted[i].x);
        EXPECT_EQ(events[i].y, wanted[i].y);
        EXPECT_EQ(events[i].width, wanted[i].w);
        EXPECT_EQ(events[i].height, wanted[i].h);
    }
}

TEST(X11Replies, NothingIsToldWhereSdlHasTheSizeOrCannotBeTold) {
    xcb_get_geometry_reply_t geometry = {};
    geometry.width = 664;
    geometry.height = 764;
    const xcb_translate_coordinates_reply_t place = {};
    xcb_configure_notify_event_t events[2] = {};
    EXPECT_FALSE(held_size_events(geometry, place, WINDOW, 664, 764, events)) << "the same size";
    EXPECT_FALSE(held_size_events(geometry, place, WINDOW, 0, 764, events)) << "no size";
    EXPECT_FALSE(held_size_events(geometry, place, WINDOW, 70000, 764, events)) << "wider than an event holds";
}

class WatchRounds : public ::testing::Test {
protected:
    void SetUp() override {
        // As the game does: a write to a closed socket fails instead of ending the process.
        signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // The set-up is answered once asked for, as a server does: XCB reads what comes before.
        std::thread server([&] {
            uint8_t setup_request[12];
            ASSERT_EQ(read(ends[1], setup_request, sizeof setup_request), static_cast<ssize_t>(sizeof setup_request));
            // Accepted: no vendor, no formats, no screens, none of which the watch needs.
            xcb_setup_t accepted = {};
            accepted.status = 1;
            accepted.protocol_major_version = 11;
            accepted.length = (sizeof accepted - 8) / 4;
            accepted.maximum_request_length = UINT16_MAX;
            send_bytes(&accepted, sizeof accepted);
        });
        watch.connection = xcb_connect_to_fd(ends[0], nullptr);
        server.join();
        ASSERT_EQ(xcb_connection_has_error(watch.connection), 0);
        watch.window = WINDOW;
        watch.wm_state_atom = WM_STATE_ATOM;
        watch.open = 1;
    }
    void TearDown() override {
        // Closing the watch closes its end.
        if (watch.connection != nullptr) close_x11_window_watch(watch);
        if (ends[1] >= 0) close(ends[1]);
    }

    void send_bytes(const void* bytes, size_t size) {
        ASSERT_EQ(write(ends[1], bytes, size), static_cast<ssize_t>(size));
    }

    // The opcodes of the requests the watch has sent since the last look.
    std::vector<uint8_t> requests() {
        std::vector<uint8_t> opcodes;
        pollfd ready = {ends[1], POLLIN, 0};
        while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
            uint8_t head[4];
            if (read(ends[1], head, sizeof head) != static_cast<ssize_t>(sizeof head)) break;
            uint16_t words = 0;
            memcpy(&words, head + 2, sizeof words);
            std::vector<uint8_t> rest(4 * size_t{words} - sizeof head);
            if (!rest.empty() && read(ends[1], rest.data(), rest.size()) != static_cast<ssize_t>(rest.size())) break;
            opcodes.push_back(head[0]);
        }
        return opcodes;
    }

    void reply_attributes(const uint16_t sequence, const uint8_t map_state) {
        xcb_get_window_attributes_reply_t reply = {};
        reply.response_type = 1;
        reply.sequence = sequence;
        reply.length = (sizeof reply - 32) / 4;
        reply.map_state = map_state;
        send_bytes(&reply, sizeof reply);
    }

    void reply_wm_state(const uint16_t sequence, const uint32_t state) {
        PropertyReply reply = wm_state_reply(WM_STATE_ATOM, 32, 2, state);
        reply.head.response_type = 1;
        reply.head.sequence = sequence;
        send_bytes(&reply, sizeof reply);
    }

    // Replies are at least 32 bytes on the wire; XCB's records of the short ones are shorter.
    template <typename Reply>
    void send_short_reply(const Reply& reply) {
        static_assert(sizeof reply <= 32);
        uint8_t packet[32] = {};
        memcpy(packet, &reply, sizeof reply);
        send_bytes(packet, sizeof packet);
    }

    void reply_size_round(const uint16_t first, const uint16_t w, const uint16_t h, const int16_t x, const int16_t y) {
        xcb_get_geometry_reply_t geometry = {};
        geometry.response_type = 1;
        geometry.sequence = first;
        geometry.width = w;
        geometry.height = h;
        send_short_reply(geometry);
        xcb_translate_coordinates_reply_t place = {};
        place.response_type = 1;
        place.sequence = static_cast<uint16_t>(first + 1);
        place.dst_x = x;
        place.dst_y = y;
        send_short_reply(place);
    }

    // BadWindow, for a window gone.
    void refuse(const uint16_t sequence) {
        xcb_generic_error_t error = {};
        error.error_code = XCB_WINDOW;
        error.sequence = sequence;
        // On the wire an error is 32 bytes; XCB's record adds the full sequence number.
        send_bytes(&error, offsetof(xcb_generic_error_t, full_sequence));
    }

    void reply_round(const uint16_t first, const uint8_t map_state, const uint32_t state) {
        reply_attributes(first, map_state);
        reply_wm_state(static_cast<uint16_t>(first + 1), state);
    }

    int ends[2] = {-1, -1};
    X11WindowWatch watch = {};
    X11Sight sight = {};
};

const std::vector<uint8_t> SIGHT_ROUND = {XCB_GET_WINDOW_ATTRIBUTES, XCB_GET_PROPERTY};

TEST_F(WatchRounds, ARoundIsAskedOnOnePassAndTakenOnALaterOne) {
    ASSERT_TRUE(ask_x11_sight(watch, 1000));
    EXPECT_EQ(requests(), SIGHT_ROUND);
    EXPECT_FALSE(take_x11_sight(watch, 1001, sight)) << "taken before the server answered";
    EXPECT_TRUE(x11_replies_awaited(watch, 1001));
    EXPECT_FALSE(ask_x11_sight(watch, 1001)) << "asked again while the round is owed";
    reply_round(1, MAP_STATE_VIEWABLE, WM_STATE_ICONIC);
    ASSERT_TRUE(take_x11_sight(watch, 1002, sight));
    EXPECT_EQ(sight.wm_state, WM_STATE_ICONIC);
    EXPECT_EQ(sight.map_state, MAP_STATE_VIEWABLE);
    EXPECT_FALSE(x11_replies_awaited(watch, 1002));
    EXPECT_FALSE(take_x11_sight(watch, 1003, sight)) << "one round taken twice";
}

// A server busy past the wait (a screenshot of a large screen under load) answers later: the
// round counts as unknown, the watch stays open, asks nothing more until the late answer has
// come, passes it over, and the next round's answer is the next reading.
TEST_F(WatchRounds, ALateRoundIsGivenUpOnAndPassedOverWhenItComes) {
    ASSERT_TRUE(ask_x11_sight(watch, 1000));
    EXPECT_FALSE(take_x11_sight(watch, 1000 + X11_WAIT_MS, sight)) << "given up on within the wait";
    ASSERT_TRUE(take_x11_sight(watch, 1001 + X11_WAIT_MS, sight));
    EXPECT_EQ(sight.wm_state, STATE_UNKNOWN);
    EXPECT_EQ(sight.map_state, STATE_UNKNOWN);
    ASSERT_EQ(watch.open, 1) << "a late reply closed the watch";
    EXPECT_FALSE(x11_replies_awaited(watch, 1001 + X11_WAIT_MS)) << "a round given up on is still waited for";
    EXPECT_FALSE(take_x11_sight(watch, 1300, sight)) << "given up on twice";
    EXPECT_FALSE(ask_x11_sight(watch, 1300)) << "asked again while the late round is owed";
    requests();

    reply_round(1, MAP_STATE_UNMAPPED, WM_STATE_ICONIC);
    EXPECT_FALSE(take_x11_sight(watch, 1400, sight)) << "the late answer taken as a reading";
    ASSERT_TRUE(ask_x11_sight(watch, 1400));
    EXPECT_EQ(requests(), SIGHT_ROUND);
    reply_round(3, MAP_STATE_VIEWABLE, WM_STATE_NORMAL);
    ASSERT_TRUE(take_x11_sight(watch, 1401, sight));
    EXPECT_EQ(sight.wm_state, WM_STATE_NORMAL) << "out of step after the late round";
    EXPECT_EQ(sight.map_state, MAP_STATE_VIEWABLE);
}

// A window gone leaves errors, not a closed watch.
TEST_F(WatchRounds, ARefusedRoundReadsAsUnknownAndTheWatchReadsOn) {
    ASSERT_TRUE(ask_x11_sight(watch, 1000));
    refuse(1);
    refuse(2);
    ASSERT_TRUE(take_x11_sight(watch, 1001, sight));
    EXPECT_EQ(sight.wm_state, STATE_UNKNOWN);
    EXPECT_EQ(sight.map_state, STATE_UNKNOWN);
    ASSERT_EQ(watch.open, 1) << "an error closed the watch";
    ASSERT_TRUE(ask_x11_sight(watch, 1002));
    reply_round(3, MAP_STATE_VIEWABLE, WM_STATE_NORMAL);
    ASSERT_TRUE(take_x11_sight(watch, 1003, sight));
    EXPECT_EQ(sight.wm_state, WM_STATE_NORMAL);
}

// SDL on its dummy driver holds the window at 664 x 764; the server, at a tile's 956 x 1056.
TEST_F(WatchRounds, AFollowRoundTellsSdlOfTheHeldSizeUnlessSdlMovedTheWindowMeanwhile) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* const window = SDL_CreateWindow("followed", 100, 100, 664, 764, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const std::vector<uint8_t> size_round = {XCB_GET_GEOMETRY, XCB_TRANSLATE_COORDINATES};
    const std::vector<uint8_t> told = {XCB_SEND_EVENT, XCB_SEND_EVENT};

    ASSERT_TRUE(ask_x11_window_size(watch, window, 1000));
    EXPECT_EQ(requests(), size_round);
    EXPECT_FALSE(follow_x11_window_size(watch, window, 1001)) << "told before the server answered";
    reply_size_round(1, 956, 1056, 962, 22);
    EXPECT_TRUE(follow_x11_window_size(watch, window, 1002));
    EXPECT_EQ(requests(), told);

    // The answer describes the window before the move: its place would take SDL back.
    ASSERT_TRUE(ask_x11_window_size(watch, window, 1050));
    SDL_SetWindowPosition(window, 300, 100);
    // The two events were requests 3 and 4.
    reply_size_round(5, 956, 1056, 962, 22);
    EXPECT_FALSE(follow_x11_window_size(watch, window, 1051)) << "an answer from before the move taken";
    EXPECT_EQ(requests(), size_round);
    EXPECT_EQ(watch.size.owed, 0) << "the out-of-date answer left owed";

    SDL_DestroyWindow(window);
    SDL_Quit();
}

// The server gone (killed under the game) closes the watch; its round reads as unknown.
TEST_F(WatchRounds, ALostConnectionClosesTheWatch) {
    ASSERT_TRUE(ask_x11_sight(watch, 1000));
    close(ends[1]);
    ends[1] = -1;
    ASSERT_TRUE(take_x11_sight(watch, 1001, sight));
    EXPECT_EQ(sight.wm_state, STATE_UNKNOWN);
    EXPECT_EQ(sight.map_state, STATE_UNKNOWN);
    EXPECT_EQ(watch.open, 0);
    EXPECT_EQ(watch.connection, nullptr);
    EXPECT_FALSE(ask_x11_sight(watch, 1002));
    EXPECT_FALSE(ask_x11_window_size(watch, nullptr, 1002));
}

}  // namespace
