// SPDX-License-Identifier: MIT
#include <signal.h>

#include <optional>
#include <string>

#include <SDL.h>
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

struct NoDisplayCase {
    const char* name;
    EnvEdits edits;
};

// Without a display SDL 2 falls back on its offscreen driver, which shows nothing, and the game
// refuses it with its own reason. SDL 3 takes a window-less driver only when asked for by name,
// so its SDL_Init fails on its own. Either way the game says why in one line and ends at once.
const std::string GAME_REFUSAL =
    "SDL_Init: no display to open a window on: DISPLAY or WAYLAND_DISPLAY must name a running display server\n";
const std::string SDL_FINDS_NO_DRIVER = "SDL_Init: No available video device\n";

TEST(StartUp, WithoutADisplayFailsAtOnceAndSaysWhy) {
    const NoDisplayCase cases[] = {
        {"no DISPLAY and no WAYLAND_DISPLAY", {{"DISPLAY", UNSET}, {"WAYLAND_DISPLAY", UNSET}}},
        {"DISPLAY naming a server that is not there", {{"DISPLAY", unserved_display()}, {"WAYLAND_DISPLAY", UNSET}}},
        {"WAYLAND_DISPLAY naming a compositor that is not there",
         {{"DISPLAY", UNSET}, {"WAYLAND_DISPLAY", "quarantile-no-such-compositor"}}},
        // Where no Wayland display can be reached, libwayland says so in a line of its own,
        // unless SDL is kept from asking it.
        {"no display and no runtime folder",
         {{"DISPLAY", UNSET}, {"WAYLAND_DISPLAY", UNSET}, {"XDG_RUNTIME_DIR", UNSET}}},
        {"DISPLAY naming a server that is not there, no runtime folder",
         {{"DISPLAY", unserved_display()}, {"WAYLAND_DISPLAY", UNSET}, {"XDG_RUNTIME_DIR", UNSET}}},
        {"a relative WAYLAND_DISPLAY and no runtime folder",
         {{"DISPLAY", UNSET}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", UNSET}}},
        {"a runtime folder that is not an absolute path",
         {{"DISPLAY", UNSET}, {"WAYLAND_DISPLAY", UNSET}, {"XDG_RUNTIME_DIR", "run/user"}}},
    };
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
        // An empty runtime folder unless the case sets its own, so that no compositor of the
        // machine's own session is found; D-Bus keeps an allocation past SDL_Quit that would end a sanitizer build with
        // its report.
        EnvEdits edits = c.edits;
        bool runtime_folder_set = false;
        for (const auto& edit : c.edits) runtime_folder_set = runtime_folder_set || edit.first == "XDG_RUNTIME_DIR";
        if (!runtime_folder_set) edits.emplace_back("XDG_RUNTIME_DIR", folder);
        edits.insert(edits.end(),
                     {{"SDL_VIDEODRIVER", UNSET},
                      {"SDL_VIDEO_DRIVER", UNSET},
                      {"WAYLAND_SOCKET", UNSET},
                      {"ASAN_OPTIONS", "detect_leaks=0"}});
        Child game = start_child({QUARANTILE_BINARY}, edits, folder, "game");
        ASSERT_GT(game.pid, 0);
        const bool ended = wait_for_exit(game, milliseconds(5000));
        stop_child(game);
        const std::string err = read_file(game.err_path);
        const std::string out = read_file(game.out_path);
        remove_folder(folder);

        EXPECT_TRUE(ended) << "the game did not exit; stderr: " << err;
        EXPECT_EQ(exit_status(game), 1) << err;
        EXPECT_EQ(out, "");
        EXPECT_TRUE(err == GAME_REFUSAL || err == SDL_FINDS_NO_DRIVER) << "wanted one SDL_Init line, got: " << err;
    }
}

struct NamedDriverCase {
    const char* name;
    const char* asked;
    // SDL 3 takes a window-less driver only when SDL_VIDEODRIVER is exactly its name, and
    // otherwise fails SDL_Init with "<asked> not available"; SDL 2 takes it from any list, in any case.
    bool sdl_may_refuse;
};

// Whether the SDL library loaded here was built with a video driver. The game loads the same
// library: both follow the same LD_LIBRARY_PATH.
bool sdl_has_video_driver(const std::string& name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* const driver = SDL_GetVideoDriver(i);
        if (driver != nullptr && name == driver) return true;
    }
    return false;
}

// The same window-less driver, asked for by name, runs the game as before and SIGTERM ends it;
// where SDL itself will not start it, the game ends at once with SDL's one line. Never does
// it hang, nor does the game refuse a driver that was asked for. An SDL built without its
// offscreen driver (the default before 2.26) answers every asking with its own line.
TEST(StartUp, AWindowLessDriverAskedForByNameStillRuns) {
    const std::string driver_line = "Vorlune: video driver = offscreen\n";
    const bool sdl_has_offscreen = sdl_has_video_driver("offscreen");
    const NamedDriverCase cases[] = {
        {"offscreen", "offscreen", false},
        {"offscreen, case as SDL 2 ignores it", "OffScreen", true},
        {"offscreen as the fallback of a list", "x11,offscreen", true},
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
        const bool settled = wait_until(milliseconds(10000), [&] {
            return read_file(game.err_path).find(driver_line) != std::string::npos ||
                   wait_for_exit(game, milliseconds(0));
        });
        const bool running = settled && !game.exited;
        if (running) kill(game.pid, SIGTERM);
        const bool ended = settled && wait_for_exit(game, milliseconds(10000));
        stop_child(game);
        const std::string err = read_file(game.err_path);
        remove_folder(folder);

        EXPECT_TRUE(settled) << "the game neither ran nor ended; stderr: " << err;
        EXPECT_TRUE(ended) << "the game did not exit after SIGTERM";
        if (!sdl_has_offscreen) {
            EXPECT_EQ(exit_status(game), 1) << err;
            EXPECT_EQ(err, "SDL_Init: " + std::string(c.asked) + " not available\n");
        } else if (running || !c.sdl_may_refuse) {
            EXPECT_TRUE(running) << "the game did not run; stderr: " << err;
            EXPECT_EQ(exit_status(game), 0) << err;
            EXPECT_EQ(err, driver_line);
        } else {
            EXPECT_EQ(exit_status(game), 1) << err;
            EXPECT_EQ(err, "SDL_Init: " + std::string(c.asked) + " not available\n");
        }
    }
}

}  // namespace
