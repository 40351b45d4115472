// SPDX-License-Identifier: MIT
// The real game in Xvfb, started the way launchers and shells sometimes leave a process:
// standard streams closed, standard error a pipe nobody reads, and ended by a signal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "x_suite.h"

namespace {

const milliseconds WINDOW_DEADLINE(10000);
const milliseconds CHANGE_DEADLINE(5000);

class LaunchConditions : public XSuite {
protected:
    // Leaks of the GL driver and D-Bus under the sanitizers are not the game's.
    void start_game(const StandardStreams& streams) {
        game = start_child_with_streams({QUARANTILE_BINARY},
                                        {{"DISPLAY", server.display},
                                         {"SDL_VIDEODRIVER", "x11"},
                                         {"WAYLAND_DISPLAY", std::nullopt},
                                         {"ASAN_OPTIONS", "detect_leaks=0"}},
                                        folder,
                                        "game",
                                        streams);
        ASSERT_GT(game.pid, 0) << "could not start " << QUARANTILE_BINARY;
        const bool shown = wait_until(WINDOW_DEADLINE, [&] {
            window = find_window_of(server.connection, game.pid);
            return (window != 0 && shows_the_game(server.connection, window)) || wait_for_exit(game, milliseconds(0));
        });
        ASSERT_TRUE(shown && !game.exited)
            << (game.exited ? "the game ended with wait status " : "no window showing the game; status ")
            << game.status;
    }

    bool window_gone() {
        return wait_until(CHANGE_DEADLINE, [&] { return find_window_of(server.connection, game.pid) == 0; });
    }
};

struct StreamsCase {
    const char* name;
    StandardStreams streams;
};

// Named in the test runner's output by name, not by bytes.
void PrintTo(const StreamsCase& c, std::ostream* out) { *out << c.name; }

class WithStreams : public LaunchConditions, public ::testing::WithParamInterface<StreamsCase> {};

// What the game's descriptor fd is open on, as the kernel names it.
std::string open_on(pid_t pid, int fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[256];
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length < 0 ? "nothing" : std::string(target, static_cast<size_t>(length));
}

// A closed descriptor must not become the X connection but /dev/null, and a diagnostic line
// nobody reads must not end the game: each way, the game plays and quits as usual.
TEST_P(WithStreams, OpensItsWindowTakesKeysAndQuitsCleanly) {
    const StandardStreams& streams = GetParam().streams;
    ASSERT_NO_FATAL_FAILURE(start_game(streams));
    const StreamSetup setups[] = {streams.in, streams.out, streams.err};
    for (int fd = 0; fd <= 2; ++fd) {
        if (setups[fd] != STREAM_CLOSED) continue;
        EXPECT_EQ(open_on(game.pid, fd), "/dev/null") << "descriptor " << fd;
    }
    ASSERT_NO_FATAL_FAILURE(press("2"));
    EXPECT_TRUE(size_becomes(744, 844)) << "the 48 x 48 board did not resize the window";
    ASSERT_NO_FATAL_FAILURE(press("Escape"));
    ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game did not exit after Escape";
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0) << "wait status " << game.status;
    if (streams.out == STREAM_FILE) {
        EXPECT_EQ(read_file(game.out_path), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    LaunchConditions, WithStreams,
    ::testing::Values(StreamsCase{"StderrClosed", {STREAM_FILE, STREAM_FILE, STREAM_CLOSED}},
                      StreamsCase{"StdoutAndStderrClosed", {STREAM_FILE, STREAM_CLOSED, STREAM_CLOSED}},
                      StreamsCase{"AllThreeClosed", {STREAM_CLOSED, STREAM_CLOSED, STREAM_CLOSED}},
                      StreamsCase{"StderrAPipeWithoutReader", {STREAM_FILE, STREAM_FILE, STREAM_DEAD_PIPE}}),
    [](const ::testing::TestParamInfo<StreamsCase>& info) { return info.param.name; });

struct SignalCase {
    const char* name;
    int number;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class OnSignal : public LaunchConditions, public ::testing::WithParamInterface<SignalCase> {};

// An interrupt or a polite kill is a quit like Escape: status 0, the window taken down.
TEST_P(OnSignal, TheGameQuitsCleanly) {
    ASSERT_NO_FATAL_FAILURE(start_game({}));
    ASSERT_EQ(kill(game.pid, GetParam().number), 0);
    ASSERT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game did not exit";
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0) << "wait status " << game.status;
    EXPECT_TRUE(window_gone()) << "the window is still there";
    EXPECT_EQ(read_file(game.out_path), "");
    EXPECT_EQ(read_file(game.err_path), "Vorlune: video driver = x11\n");
}

INSTANTIATE_TEST_SUITE_P(LaunchConditions, OnSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// An X server that goes away is no quit: the game says so in one line of its own, in place of
// Xlib's, and ends with status 1. The server is the case's own, since it ends.
TEST(LostDisplay, AnXServerThatGoesAwayEndsTheGameWithItsOwnLineAndStatusOne) {
    XServer server;
    ASSERT_TRUE(start_x_server(server)) << "Xvfb did not start";
    const std::string folder = make_temp_folder();
    Child game = start_child({QUARANTILE_BINARY},
                             {{"DISPLAY", server.display},
                              {"SDL_VIDEODRIVER", "x11"},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"ASAN_OPTIONS", "detect_leaks=0"}},
                             folder,
                             "game");
    ASSERT_GT(game.pid, 0);
    const bool shown = wait_until(WINDOW_DEADLINE, [&] {
        const Window window = find_window_of(server.connection, game.pid);
        return (window != 0 && shows_the_game(server.connection, window)) || wait_for_exit(game, milliseconds(0));
    });
    EXPECT_TRUE(shown && !game.exited) << "no window showing the game";
    stop_x_server(server);
    EXPECT_TRUE(wait_for_exit(game, WINDOW_DEADLINE)) << "the game outlived its X server";
    stop_child(game);
    EXPECT_EQ(exit_status(game), 1) << "wait status " << game.status;
    EXPECT_EQ(read_file(game.err_path), "Vorlune: video driver = x11\nVorlune: display connection lost\n");
    EXPECT_EQ(read_file(game.out_path), "");
    remove_folder(folder);
}

}  // namespace
