// SPDX-License-Identifier: MIT
#include <signal.h>

#include <optional>
#include <string>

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
    Child game = start_child(
        {QUARANTILE_BINARY}, {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}}, folder, "game");
    ASSERT_GT(game.pid, 0);
    const bool announced = wait_until(milliseconds(10000),
                                      [&] { return read_file(game.err_path).find(driver_line) != std::string::npos; });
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

const std::optional<std::string> UNSET = std::nullopt;

std::string last_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

struct NoDisplayCase {
    const char* name;
    EnvEdits edits;
};

// Without a display SDL falls back on its offscreen driver, which shows nothing: the game
// must refuse it at once rather than run unseen.
TEST(StartUp, WithoutADisplayFailsAtOnceAndSaysWhy) {
    const NoDisplayCase cases[] = {
        {"no DISPLAY and no WAYLAND_DISPLAY", {{"DISPLAY", UNSET}, {"WAYLAND_DISPLAY", UNSET}}},
        {"DISPLAY naming a server that is not there", {{"DISPLAY", unserved_display()}, {"WAYLAND_DISPLAY", UNSET}}},
        {"WAYLAND_DISPLAY naming a compositor that is not there",
         {{"DISPLAY", UNSET}, {"WAYLAND_DISPLAY", "quarantile-no-such-compositor"}}},
    };
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
        // An empty runtime folder, so that no compositor of the machine's own session is found;
        // D-Bus keeps an allocation past SDL_Quit that would end a sanitizer build with its report.
        EnvEdits edits = {{"SDL_VIDEODRIVER", UNSET}, {"XDG_RUNTIME_DIR", folder}, {"ASAN_OPTIONS", "detect_leaks=0"}};
        edits.insert(edits.end(), c.edits.begin(), c.edits.end());
        Child game = start_child({QUARANTILE_BINARY}, edits, folder, "game");
        ASSERT_GT(game.pid, 0);
        const bool ended = wait_for_exit(game, milliseconds(5000));
        stop_child(game);
        const std::string err = read_file(game.err_path);
        const std::string out = read_file(game.out_path);
        remove_folder(folder);

        ASSERT_TRUE(ended) << "the game did not exit; stderr: " << err;
        EXPECT_EQ(exit_status(game), 1) << err;
        EXPECT_EQ(out, "");
        const std::string line = last_line(err);
        EXPECT_EQ(line.rfind("SDL_Init: ", 0), 0u) << err;
        EXPECT_NE(line.find("no display"), std::string::npos) << line;
        EXPECT_NE(line.find("DISPLAY or WAYLAND_DISPLAY"), std::string::npos) << line;
        EXPECT_EQ(err.find("video driver"), std::string::npos) << err;
    }
}

struct NamedDriverCase {
    const char* name;
    const char* asked;
    const char* driver_line;
};

// The same window-less drivers, asked for by name, run the game as before; SIGTERM ends it.
TEST(StartUp, AWindowLessDriverAskedForByNameStillRuns) {
    const NamedDriverCase cases[] = {
        {"offscreen", "offscreen", "Vorlune: video driver = offscreen\n"},
        {"offscreen, case as SDL ignores it", "OffScreen", "Vorlune: video driver = offscreen\n"},
        {"offscreen as the fallback of a list", "x11,offscreen", "Vorlune: video driver = offscreen\n"},
    };
    for (const NamedDriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
        Child game = start_child({QUARANTILE_BINARY},
                                 {{"SDL_VIDEODRIVER", c.asked},
                                  {"DISPLAY", UNSET},
                                  {"WAYLAND_DISPLAY", UNSET},
                                  {"ASAN_OPTIONS", "detect_leaks=0"}},
                                 folder,
                                 "game");
        ASSERT_GT(game.pid, 0);
        const bool announced = wait_until(milliseconds(10000), [&] {
            return read_file(game.err_path).find(c.driver_line) != std::string::npos ||
                   wait_for_exit(game, milliseconds(0));
        });
        const bool running = announced && !game.exited;
        if (running) kill(game.pid, SIGTERM);
        const bool ended = running && wait_for_exit(game, milliseconds(10000));
        stop_child(game);
        const std::string err = read_file(game.err_path);
        remove_folder(folder);

        ASSERT_TRUE(running) << "the game did not run; stderr: " << err;
        ASSERT_TRUE(ended) << "the game did not exit after SIGTERM";
        EXPECT_EQ(exit_status(game), 0) << err;
        EXPECT_EQ(last_line(err) + "\n", c.driver_line) << err;
    }
}

}  // namespace
