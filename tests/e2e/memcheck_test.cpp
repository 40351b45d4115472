// SPDX-License-Identifier: MIT
// The real game under valgrind's memcheck in a private Xvfb: a few seconds of keys, a
// quit, and then not one invalid access and no leak but the graphics stack's own.
#include <gtest/gtest.h>

#include <unistd.h>
#include <string>

#include "x_session.h"

namespace {

// Valgrind runs the game many times slower; the GL driver alone takes seconds to load. The
// start is bounded only against a hang: 13 s on an idle machine, over three minutes on one
// loaded to seven times its cores.
const milliseconds START_DEADLINE(480000);
const milliseconds EXIT_DEADLINE(120000);
const milliseconds KEYS_DEADLINE(60000);
constexpr int MEMCHECK_FOUND_ERRORS = 97;

constexpr Rgb BOARD_FRAME = {90, 100, 70};
constexpr int32_t BOARD_X = 12;

// Every kind of key the game handles, a new game and all three sizes among them.
const char* const KEYS[] = {
    "Return", "a", "d", "Left", "Right",   "Up",       "Down",   "space",  "z",      "r",      "Return", "p",
    "Return", "p", "h", "F1",   "c",       "f",        "Return", "2",      "Down",   "Return", "3",      "Return",
    "Return", "1", "n", "Tab",  "Shift_L", "KP_Enter", "Return", "Return", "Return", "Return",
};

// The part of memcheck's log from the first report on, which is what a failure needs.
std::string reports_of(const std::string& log) {
    const size_t first = log.find("\n==", log.find("Command:"));
    return first == std::string::npos ? log : log.substr(first);
}

class Memcheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_x_server(server)) << "Xvfb did not start";
        folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
    }

    void TearDown() override {
        stop_child(game);
        stop_x_server(server);
        remove_folder(folder);
    }

    XServer server;
    std::string folder;
    Child game;
};

TEST_F(Memcheck, PlayingAndQuittingShowsNoMemoryError) {
    // One log per process: SDL's D-Bus helper forks, and its report must not pass for the game's.
    const std::string log_pattern = folder + "/memcheck.%p.log";
    game = start_child({"valgrind",
                        "--tool=memcheck",
                        "--leak-check=full",
                        "--show-leak-kinds=definite,indirect",
                        "--errors-for-leak-kinds=definite,indirect",
                        "--keep-debuginfo=yes",
                        "--num-callers=40",
                        "--error-exitcode=" + std::to_string(MEMCHECK_FOUND_ERRORS),
                        "--suppressions=" MEMCHECK_SUPPRESSIONS,
                        "--log-file=" + log_pattern,
                        QUARANTILE_BINARY},
                       {{"DISPLAY", server.display}, {"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", std::nullopt}},
                       folder,
                       "game");
    ASSERT_GT(game.pid, 0) << "could not start valgrind";
    const std::string log_path = folder + "/memcheck." + std::to_string(game.pid) + ".log";

    // SDL may replace its first window with one made for OpenGL: the window counts once
    // the board's frame shows in it, and it is looked up again for every press.
    ASSERT_TRUE(wait_until(START_DEADLINE,
                           [&] {
                               Shot shot;
                               const Window window = find_window_of(server.connection, game.pid);
                               return window != 0 && screenshot(server.connection, window, shot) &&
                                      (shot.at(BOARD_X - 1, 400) == BOARD_FRAME ||
                                       shot.at(BOARD_X - 1, 401) == BOARD_FRAME);
                           }))
        << "the game's board never showed under valgrind; stderr: " << read_file(game.err_path)
        << reports_of(read_file(log_path));

    const auto press = [&](std::vector<std::string> keys) {
        const std::string id = std::to_string(find_window_of(server.connection, game.pid));
        std::vector<std::string> command = {"xdotool", "windowfocus", "--sync", id, "key", "--delay", "120"};
        command.insert(command.end(), keys.begin(), keys.end());
        return run_command(command, {{"DISPLAY", server.display}}, KEYS_DEADLINE);
    };
    ASSERT_EQ(press({std::begin(KEYS), std::end(KEYS)}), 0) << "xdotool could not press the keys";
    ASSERT_EQ(press({"Escape"}), 0) << "xdotool could not press Escape";

    ASSERT_TRUE(wait_for_exit(game, EXIT_DEADLINE)) << "the game did not exit under valgrind";
    const std::string log = read_file(log_path);
    ASSERT_NE(log.find(std::string("Command: ") + QUARANTILE_BINARY), std::string::npos) << log;
    EXPECT_EQ(exit_status(game), 0) << reports_of(log);
    EXPECT_NE(log.find("ERROR SUMMARY: 0 errors"), std::string::npos) << reports_of(log);
}

}  // namespace
