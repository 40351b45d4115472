// SPDX-License-Identifier: MIT
// A test suite that shares one private Xvfb; each test gets a folder of its own for the
// game's output, and whatever game it started is stopped after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "x_session.h"

class XSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { x_ready = start_x_server(server); }
    static void TearDownTestSuite() { stop_x_server(server); }

    void SetUp() override {
        ASSERT_TRUE(x_ready) << "Xvfb did not start";
        folder = make_temp_folder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        stop_child(game);
        remove_folder(folder);
    }

    static constexpr milliseconds KEY_DEADLINE{5000};

    void press(const char* key) {
        ASSERT_EQ(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window), "key", key},
                              {{"DISPLAY", server.display}},
                              KEY_DEADLINE),
                  0)
            << "xdotool could not press " << key;
    }

    bool size_becomes(int32_t width, int32_t height) {
        return wait_until(KEY_DEADLINE, [&] {
            int32_t w = 0;
            int32_t h = 0;
            return window_size(server.connection, window, w, h) && w == width && h == height;
        });
    }

    static inline XServer server;
    static inline bool x_ready = false;
    std::string folder;
    Child game;
    Window window = 0;
};
