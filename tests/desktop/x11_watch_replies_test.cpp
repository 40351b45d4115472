// SPDX-License-Identifier: MIT
// The watch's side of its own X connection against a server played by the test on the other
// end of a socket pair: replies on time, late (a busy server), torn or never.
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "desktop/sight.h"
#include "desktop/x11_watch.h"

namespace {

constexpr uint32_t WM_STATE_ATOM = 300;
constexpr uint16_t FIRST_REQUEST = 10;

class WatchReplies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        watch.fd = ends[0];
        watch.window = 0x400001;
        watch.wm_state_atom = WM_STATE_ATOM;
        watch.next_request = FIRST_REQUEST;
        watch.open = 1;
    }
    void TearDown() override {
        close(ends[0]);
        if (ends[1] >= 0) close(ends[1]);
    }

    void send_bytes(const uint8_t* bytes, size_t size) {
        ASSERT_EQ(write(ends[1], bytes, size), static_cast<ssize_t>(size));
    }

    // GetWindowAttributes's reply: 32 bytes and three words more.
    void reply_attributes(const uint16_t sequence, const uint8_t map_state) {
        uint8_t packet[44] = {1};
        const uint32_t words = 3;
        memcpy(packet + 2, &sequence, sizeof sequence);
        memcpy(packet + 4, &words, sizeof words);
        packet[26] = map_state;
        send_bytes(packet, sizeof packet);
    }

    // GetProperty's reply for WM_STATE: the state and an icon window.
    void reply_wm_state(const uint16_t sequence, const uint32_t state) {
        uint8_t packet[40] = {1, 32};
        const uint32_t words = 2;
        const uint32_t items = 2;
        memcpy(packet + 2, &sequence, sizeof sequence);
        memcpy(packet + 4, &words, sizeof words);
        memcpy(packet + 8, &WM_STATE_ATOM, sizeof WM_STATE_ATOM);
        memcpy(packet + 16, &items, sizeof items);
        memcpy(packet + 32, &state, sizeof state);
        send_bytes(packet, sizeof packet);
    }

    void reply_round(const uint16_t first, const uint8_t map_state, const uint32_t state) {
        reply_attributes(first, map_state);
        reply_wm_state(static_cast<uint16_t>(first + 1), state);
    }

    int ends[2] = {-1, -1};
    X11WindowWatch watch = {};
};

TEST_F(WatchReplies, ARoundAnsweredOnTimeIsRead) {
    reply_round(FIRST_REQUEST, MAP_STATE_VIEWABLE, WM_STATE_ICONIC);
    const X11Sight sight = read_x11_sight(watch);
    EXPECT_EQ(sight.wm_state, WM_STATE_ICONIC);
    EXPECT_EQ(sight.map_state, MAP_STATE_VIEWABLE);
}

// A server busy past the wait (a screenshot of a large screen under load) answers later: the
// watch stays open, reads past the late answers, and the next reading is the next round's.
TEST_F(WatchReplies, ALateRoundIsReadPastAndTheNextOneStands) {
    X11Sight sight = read_x11_sight(watch);
    EXPECT_EQ(sight.wm_state, STATE_UNKNOWN);
    EXPECT_EQ(sight.map_state, STATE_UNKNOWN);
    ASSERT_EQ(watch.open, 1) << "a late reply closed the watch for good";

    // Still nothing: no new round is asked while the old one is owed.
    sight = read_x11_sight(watch);
    EXPECT_EQ(sight.wm_state, STATE_UNKNOWN);
    ASSERT_EQ(watch.open, 1);
    EXPECT_EQ(watch.next_request, FIRST_REQUEST + 2) << "asked again while behind";

    reply_round(FIRST_REQUEST, MAP_STATE_VIEWABLE, WM_STATE_NORMAL);
    reply_round(FIRST_REQUEST + 2, MAP_STATE_UNMAPPED, WM_STATE_ICONIC);
    sight = read_x11_sight(watch);
    EXPECT_EQ(sight.wm_state, WM_STATE_ICONIC) << "the late round's answer taken for the new one's";
    EXPECT_EQ(sight.map_state, MAP_STATE_UNMAPPED);

    reply_round(FIRST_REQUEST + 4, MAP_STATE_VIEWABLE, WM_STATE_NORMAL);
    sight = read_x11_sight(watch);
    EXPECT_EQ(sight.wm_state, WM_STATE_NORMAL) << "out of step after catching up";
}

// Half an answer: the attributes on time, WM_STATE late. Nothing is judged on it.
TEST_F(WatchReplies, ARoundHalfAnsweredJudgesNothing) {
    reply_attributes(FIRST_REQUEST, MAP_STATE_UNMAPPED);
    const X11Sight sight = read_x11_sight(watch);
    EXPECT_EQ(sight.map_state, STATE_UNKNOWN);
    EXPECT_EQ(sight.wm_state, STATE_UNKNOWN);
    EXPECT_EQ(watch.open, 1);
}

// A stream that cannot be read in step again closes the watch: the server gone, or a packet
// torn off in the middle.
TEST_F(WatchReplies, ABrokenStreamClosesTheWatch) {
    const uint8_t torn[10] = {1};
    send_bytes(torn, sizeof torn);
    read_x11_sight(watch);
    EXPECT_EQ(watch.open, 0) << "a torn packet";

    watch.open = 1;
    watch.behind = 0;
    // As the game does: a write to a closed socket fails instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    close(ends[1]);
    ends[1] = -1;
    read_x11_sight(watch);
    EXPECT_EQ(watch.open, 0) << "the server gone";
}

}  // namespace
