#include <signal.h>

#include <gtest/gtest.h>

#include "x_session.h"

namespace {

// SDL cannot start on a driver it does not have: one line, status 1, nothing else.
TEST(StartUp, AnUnknownVideoDriverFailsWithOneLine) {
    const std::string folder = make_temp_folder();
    ASSERT_FALSE(folder.empty());
    Child game = start_child({QUARANTILE_BINARY}, {{"SDL_VIDEODRIVER", "no-such-driver"}}, folder, "game");
    ASSERT_GT(game.pid, 0);
    const bool ended = wait_for_exit(game, milliseconds(10000));
    stop_child(game);
    const std::string err = read_file(game.err_path);
    const std::string out = read_file(game.out_path);
    remove_folder(folder);

    ASSERT_TRUE(ended) << "the game did not exit";
    EXPECT_EQ(exit_status(game), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind("SDL_Init: ", 0), 0u) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "wanted exactly one line: " << err;
}

// SDL's dummy driver has no accelerated renderer, so the game must fall back to the software one,
// and say nothing about it. SDL turns SIGTERM into a close.
TEST(StartUp, WithoutAnAcceleratedRendererRunsOnTheSoftwareOneSilently) {
    const std::string driver_line = "Vorlune: video driver = dummy\n";
    const std::string folder = make_temp_folder();
    ASSERT_FALSE(folder.empty());
    // As in the window tests: leaks of the system's libraries are not the game's.
    Child game = start_child({QUARANTILE_BINARY}, {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                             folder, "game");
    ASSERT_GT(game.pid, 0);
    const bool announced = wait_until(milliseconds(10000), [&] {
        return read_file(game.err_path).find(driver_line) != std::string::npos;
    });
    if (announced) kill(game.pid, SIGTERM);
    const bool ended = announced && wait_for_exit(game, milliseconds(10000));
    stop_child(game);
    const std::string err = read_file(game.err_path);
    const std::string out = read_file(game.out_path);
    remove_folder(folder);

    ASSERT_TRUE(announced) << "no driver line; stderr: " << err;
    ASSERT_TRUE(ended) << "the game did not exit after SIGTERM";
    EXPECT_EQ(exit_status(game), 0) << err;
    EXPECT_EQ(err, driver_line);
    EXPECT_EQ(out, "");
}

}  // namespace
