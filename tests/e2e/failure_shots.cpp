// SPDX-License-Identifier: MIT
// Linked into each end-to-end test binary: when a check fails, the last shots the harnesses took
// before it are saved as PNGs under the build tree, so that the failure shows what the screen
// showed. A test's shots from an earlier run are removed as it starts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "x_session.h"

namespace {

// The suite and test names of a parameterised case hold slashes: each part a folder.
std::filesystem::path folder_of(const ::testing::TestInfo& test) {
    return std::filesystem::path(E2E_FAILURES_DIR) / test.test_suite_name() / test.name();
}

class FailureShots : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        test_folder = folder_of(test);
        std::error_code ignored;
        std::filesystem::remove_all(test_folder, ignored);
        restart_kept_shots();
        failures = 0;
    }

    void OnTestEnd(const ::testing::TestInfo&) override { test_folder.clear(); }

    // Called with gtest's own lock held, which asking gtest for the current test would take again.
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || test_folder.empty()) return;
        const std::vector<KeptShot> shots = take_kept_shots();
        if (shots.empty()) return;
        const std::filesystem::path folder = test_folder / ("failure-" + std::to_string(++failures));
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        int32_t saved = 0;
        for (const KeptShot& kept : shots) {
            const std::string name = "shot-" + std::to_string(kept.number) + "-" + kept.source + ".png";
            saved += !failed && save_png(kept.shot, (folder / name).string()) ? 1 : 0;
        }
        std::cout << "[ shots    ] " << saved << " of the last " << shots.size()
                  << " shots before this failure saved in " << folder.string() << std::endl;
    }

    std::filesystem::path test_folder;
    int32_t failures = 0;
};

// Before main: gtest's own main runs the tests.
[[maybe_unused]] const bool LISTENING = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureShots);
    return true;
}();

}  // namespace
