// SPDX-License-Identifier: MIT
// A test suite that shares one private Xvfb; each test gets a folder of its own for the
// game's output, and whatever game it started is stopped after it.
#pragma once

#include <gtest/gtest.h>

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

    static inline XServer server;
    static inline bool x_ready = false;
    std::string folder;
    Child game;
    Window window = 0;
};
