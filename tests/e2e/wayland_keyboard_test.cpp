// SPDX-License-Identifier: MIT
// The letter keys under a headless sway on the layouts players keep, pressed by their key codes
// through a virtual keyboard that brings the layouts' own keymap.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "letter_keys.h"
#include "wayland_session.h"

namespace {

// Each layout runs the game in a sway session of its own, and the letter keys are judged by
// screenshots and by the game's exit. The test body brings up the session, starts the game, waits
// for its window and focuses it, then gives letter_keys a set of callbacks that press keys, shoot
// the window and ask whether the game has ended. Session, child and shot belong to the fixture, so
// TearDown can clean up even when an ASSERT leaves the body early.
const milliseconds WINDOW_DEADLINE(15000);
const milliseconds KEYS_DEADLINE(5000);

struct Layout {
    const char* name;
    const char* layouts;  // for xkb
    // Groups count from 0 in the order of `layouts`: in "us,ru", 0 is us and 1 is ru.
    uint32_t group;       // the layout active for A
    uint32_t group_then;  // and for P, H and Q
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

const Layout LAYOUTS[] = {
    {"ru", "ru", 0, 0},
    // SDL 2 reads the keymap anew when the layout changes.
    {"us_ru_switched_to_Russian_while_playing", "us,ru", 0, 1},
};

class LetterKeysOnWayland : public ::testing::TestWithParam<Layout> {
protected:
    void TearDown() override {
        // A stopped process acts on SIGTERM only once continued, so the game is woken before it is
        // ended. The guard keeps kill from a pid of 0 or -1, which would signal far more than one
        // process.
        if (game.pid > 0) kill(game.pid, SIGCONT);
        stop_child(game);
        stop_wayland_session(session);
    }

    bool press(uint32_t group, const std::vector<uint32_t>& keys) {
        std::vector<std::string> argv = {WAYLAND_KEYS_BINARY, GetParam().layouts, std::to_string(group)};
        for (const uint32_t key : keys) argv.push_back(std::to_string(key));
        return run_command(argv, wayland_client_env(session), KEYS_DEADLINE) == 0;
    }

    WaylandSession session;
    Child game;
    Shot shot;
};

TEST_P(LetterKeysOnWayland, AStrafesPPausesHShowsTheHelpAndQQuits) {
    const Layout& layout = GetParam();
    ASSERT_EQ(start_wayland_session(session,
                                    std::string("for_window [title=\"Quarantile\"] floating enable\n") +
                                        "input * xkb_layout " + layout.layouts),
              "");
    EnvEdits edits = wayland_client_env(session);
    edits.insert(edits.end(), {{"SDL_VIDEODRIVER", "wayland"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    game = start_child({"setpriv", "--pdeathsig", "TERM", QUARANTILE_BINARY}, edits, session.folder, "game");
    ASSERT_GT(game.pid, 0);
    // The wait also ends when the game dies, so a crash fails at once; the second still_running
    // tells that end from a window found.
    ASSERT_TRUE(
        wait_until(WINDOW_DEADLINE, [&] { return sway_window_of(session, game.pid).found || !still_running(game); }) &&
        still_running(game))
        << "no window for the game; its stderr: " << read_file(game.err_path);
    ASSERT_TRUE(sway_command(session, "[pid=" + std::to_string(game.pid) + "] focus"));

    // The press callback holds this by reference, so assigning it later changes the layout of the
    // presses that follow.
    uint32_t group = layout.group;
    letter_keys::Game g = {game.pid,
                           OUTPUT_SCALE,
                           [&](const std::vector<uint32_t>& keys) { return press(group, keys); },
                           [&] {
                               // The window is looked up anew for each shot, and a picture of
                               // another width counts as no shot.
                               return wayland_screenshot(session, sway_window_of(session, game.pid), shot) &&
                                      shot.width == 664 * OUTPUT_SCALE;
                           },
                           [&] { return !still_running(game); },
                           shot};
    ASSERT_NO_FATAL_FAILURE(letter_keys::expect_a_strafes(g, letter_keys::US_PLACES));
    group = layout.group_then;
    ASSERT_NO_FATAL_FAILURE(letter_keys::expect_p_h_and_q(g, letter_keys::US_PLACES));
    EXPECT_EQ(exit_status(game), 0);
}

INSTANTIATE_TEST_SUITE_P(KeyboardLayouts, LetterKeysOnWayland, ::testing::ValuesIn(LAYOUTS),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
