// SPDX-License-Identifier: MIT
// The letter keys of a keyboard layout, pressed where the player's keyboard has them, as the
// first game's frames show what they did: A strafes, P pauses, H shows the help, Q quits.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <vector>

#include "board_reading.h"
#include "x_session.h"

namespace letter_keys {

// evdev's codes of the keys where US has these letters.
constexpr uint32_t KEY_Q = 16;
constexpr uint32_t KEY_P = 25;
constexpr uint32_t KEY_A = 30;
constexpr uint32_t KEY_H = 35;

// The physical keys that carry the letters on a layout.
struct LetterKeys {
    uint32_t a;
    uint32_t h;
    uint32_t p;
    uint32_t q;
};
// Where US has them, as on every layout but AZERTY, whose A and Q swap places.
constexpr LetterKeys US_PLACES = {KEY_A, KEY_H, KEY_P, KEY_Q};
constexpr LetterKeys AZERTY_PLACES = {KEY_Q, KEY_H, KEY_P, KEY_A};

constexpr int32_t STRAFES = 3;
const milliseconds CHANGE_DEADLINE(8000);
const milliseconds PIECE_DEADLINE(20000);

// The help box covers the board from 16 px in, 24 px down.
inline bool help_shown(const Shot& shot, int32_t scale) {
    constexpr Rgb HELP_FILL = {20, 24, 18};
    return board_reading::shows(shot, board_reading::BOARD_X + 21, board_reading::BOARD_Y + 29, scale, HELP_FILL);
}

struct Game {
    pid_t pid;
    int32_t scale;
    // Presses and releases each key, in order.
    std::function<bool(const std::vector<uint32_t>& keys)> press;
    std::function<bool()> take_shot;  // into shot
    std::function<bool()> has_exited;
    Shot& shot;
};

// Waits for a shot that satisfies the check.
template <typename Check>
bool shows_within(Game& game, Check check) {
    return wait_until(CHANGE_DEADLINE, [&] { return game.take_shot() && check(); });
}

// Three presses of A with the game stopped, so that the first frame after shows them together:
// the piece three cells further left, or up where it falls sideways, and at most a cell or two
// further along its fall. The piece stands clear of the HALT box's place, toward its fall: left
// or right of it where it falls sideways.
inline void expect_a_strafes(Game& game, const LetterKeys& keys) {
    const std::vector<int32_t> before =
        board_reading::piece_with_game_stopped(game.pid, PIECE_DEADLINE, game.take_shot, game.shot, game.scale);
    ASSERT_TRUE(board_reading::piece_clear(before)) << "the piece never stood clear of the HALT box's place";
    const bool pressed = game.press({keys.a, keys.a, keys.a});
    kill(game.pid, SIGCONT);
    ASSERT_TRUE(pressed) << "could not press A";
    const int32_t col = before[0] % board_reading::SIZE;
    const bool falls_sideways = col <= 9 || col >= 22;
    std::vector<int32_t> after;
    ASSERT_TRUE(shows_within(game,
                             [&] {
                                 after = board_reading::faction_cells(game.shot, game.scale);
                                 return after != before;
                             }))
        << "the piece never moved" << (game.has_exited() ? ": the game had exited" : "");
    int32_t drow = 0;
    int32_t dcol = 0;
    bool moved_whole = after.size() == before.size();
    if (moved_whole) {
        drow = after[0] / board_reading::SIZE - before[0] / board_reading::SIZE;
        dcol = after[0] % board_reading::SIZE - before[0] % board_reading::SIZE;
        for (size_t i = 0; i < after.size(); ++i)
            moved_whole = moved_whole && after[i] == before[i] + drow * board_reading::SIZE + dcol;
    }
    ASSERT_TRUE(moved_whole) << "the piece did not keep its shape: " << before.size() << " cells, then "
                             << after.size();
    const int32_t across = falls_sideways ? drow : dcol;
    const int32_t along = falls_sideways ? dcol : drow;
    EXPECT_TRUE(across == -STRAFES && along >= -2 && along <= 2)
        << "the piece moved by " << drow << " rows and " << dcol << " columns, falling "
        << (falls_sideways ? "sideways" : "up or down") << "; wanted " << STRAFES << " cells "
        << (falls_sideways ? "up" : "left");
}

// P pauses and resumes; H shows the help, which Q only closes; Q then quits.
inline void expect_p_h_and_q(Game& game, const LetterKeys& keys, const std::function<void()>& between = {}) {
    ASSERT_TRUE(game.press({keys.p})) << "could not press P";
    EXPECT_TRUE(shows_within(game, [&] { return board_reading::halt_box_shown(game.shot, game.scale); }))
        << "P did not pause";
    if (between) between();
    ASSERT_TRUE(game.press({keys.p})) << "could not press P";
    EXPECT_TRUE(shows_within(game, [&] { return !board_reading::halt_box_shown(game.shot, game.scale); }))
        << "P did not resume";
    ASSERT_TRUE(game.press({keys.h})) << "could not press H";
    EXPECT_TRUE(shows_within(game, [&] { return help_shown(game.shot, game.scale); })) << "H did not show the help";
    ASSERT_TRUE(game.press({keys.q})) << "could not press Q";
    EXPECT_TRUE(shows_within(game, [&] { return !help_shown(game.shot, game.scale); })) << "Q did not close the help";
    EXPECT_FALSE(game.has_exited()) << "Q quit from under the help";
    ASSERT_TRUE(game.press({keys.q})) << "could not press Q";
    EXPECT_TRUE(wait_until(CHANGE_DEADLINE, game.has_exited)) << "Q did not quit";
}

}  // namespace letter_keys
