// SPDX-License-Identifier: MIT
// The letter keys under openbox on the layouts players keep, set with setxkbmap and pressed by
// their key codes through XTest, as a player's keyboard sends them whatever the layout.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <ostream>
#include <string>
#include <thread>

#include "letter_keys.h"
#include "x_session.h"

namespace {

using letter_keys::LetterKeys;

// X's key codes are evdev's plus 8.
constexpr uint32_t X_KEYCODE_OFFSET = 8;
const milliseconds START_DEADLINE(15000);
const milliseconds KEY_GAP(20);

struct Layout {
    const char* name;
    const char* layouts;         // for setxkbmap
    int32_t group;               // the layout locked before the game starts
    int32_t group_while_paused;  // the one locked while the game is paused
    LetterKeys keys;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// fr keeps its letters by their labels; each of the others has none of the Latin letters.
const Layout LAYOUTS[] = {
    {"fr", "fr", 0, 0, letter_keys::AZERTY_PLACES},
    {"ru", "ru", 0, 0, letter_keys::US_PLACES},
    {"gr", "gr", 0, 0, letter_keys::US_PLACES},
    {"il", "il", 0, 0, letter_keys::US_PLACES},
    // Back to US while paused: SDL 2 since 2.26 does not see a group change, earlier ones do.
    {"us_ru_Russian_locked", "us,ru", 1, 0, letter_keys::US_PLACES},
};

class LetterKeysOnX11 : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_x_server(server)) << "Xvfb did not start";
        ASSERT_TRUE(start_window_manager(server, manager)) << "openbox did not start: " << read_file(manager.err_path);
        folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        if (game.pid > 0) kill(game.pid, SIGCONT);
        stop_child(game);
        stop_child(manager);
        stop_x_server(server);
        remove_folder(folder);
    }

    bool lock_group(int32_t group) {
        Display* const d = server.connection;
        if (!XkbLockGroup(d, XkbUseCoreKbd, group)) return false;
        return wait_until(CHANGE_DEADLINE, [&] {
            XkbStateRec state = {};
            return XkbGetState(d, XkbUseCoreKbd, &state) == Success && state.locked_group == group;
        });
    }

    // SDL takes a release and a press of the same key within a millisecond or two for the
    // system's repeat of a held key: the presses come a few milliseconds apart.
    bool press(const std::vector<uint32_t>& keys) {
        Display* const d = server.connection;
        for (const uint32_t key : keys) {
            if (!XTestFakeKeyEvent(d, key + X_KEYCODE_OFFSET, True, CurrentTime) ||
                !XTestFakeKeyEvent(d, key + X_KEYCODE_OFFSET, False, CurrentTime))
                return false;
            XSync(d, False);
            std::this_thread::sleep_for(KEY_GAP);
        }
        return true;
    }

    const milliseconds CHANGE_DEADLINE = letter_keys::CHANGE_DEADLINE;
    XServer server;
    Child manager;
    Child game;
    std::string folder;
    Window window = 0;
    Shot shot;
};

TEST_P(LetterKeysOnX11, AStrafesPPausesHShowsTheHelpAndQQuits) {
    const Layout& layout = GetParam();
    int xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(server.connection, &xtest_event, &xtest_error, &major, &minor))
        << "the X server has no XTest";
    ASSERT_EQ(run_command({"setxkbmap", "-layout", layout.layouts}, {{"DISPLAY", server.display}}, CHANGE_DEADLINE), 0)
        << "setxkbmap could not set " << layout.layouts;
    ASSERT_TRUE(lock_group(layout.group)) << "could not lock layout " << layout.group;

    game = start_child({QUARANTILE_BINARY},
                       {{"DISPLAY", server.display},
                        {"SDL_VIDEODRIVER", "x11"},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"ASAN_OPTIONS", "detect_leaks=0"}},
                       folder,
                       "game");
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(wait_until(START_DEADLINE,
                           [&] {
                               window = find_managed_window_of(server.connection, game.pid);
                               return window != 0 && shows_the_game(server.connection, window);
                           }))
        << "the game never drew in its window; stderr: " << read_file(game.err_path);
    ASSERT_EQ(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window)},
                          {{"DISPLAY", server.display}},
                          CHANGE_DEADLINE),
              0);

    letter_keys::Game g = {game.pid,
                           1,
                           [&](const std::vector<uint32_t>& keys) { return press(keys); },
                           [&] { return screenshot(server.connection, window, shot); },
                           [&] { return wait_for_exit(game, milliseconds(0)); },
                           shot};
    ASSERT_NO_FATAL_FAILURE(letter_keys::expect_a_strafes(g, layout.keys));
    ASSERT_NO_FATAL_FAILURE(letter_keys::expect_p_h_and_q(g, layout.keys, [&] {
        if (layout.group_while_paused == layout.group) return;
        EXPECT_TRUE(lock_group(layout.group_while_paused)) << "could not lock layout " << layout.group_while_paused;
    }));
    EXPECT_EQ(exit_status(game), 0);
}

INSTANTIATE_TEST_SUITE_P(KeyboardLayouts, LetterKeysOnX11, ::testing::ValuesIn(LAYOUTS),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
