// SPDX-License-Identifier: MIT
// Whether run() judges a window nobody sees by its presents' times, read from the SDL calls it
// makes: a pass that waits for SDL's events in place of a frame is one judged unseen.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdl_recorder.h"

namespace {

std::string listing(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls) text += "\n    " + call;
    return text;
}

// The player leaves a paused game on Wayland once two frames are on screen, and every present
// takes 30 ms: past SDL's frame-callback wait at 144 Hz (20 ms), so nobody takes the frames;
// within it at 60 Hz (50 ms), a loaded machine's. The refresh is the window's display's: the
// first display's too, and read again when the window moves to another.
struct RefreshCase {
    const char* name;
    std::vector<int> refresh_by_display;
    bool moved;
    bool unseen;
};

const RefreshCase RefreshCases[] = {
    {"on the first display at 144 Hz", {144}, false, true},
    {"on the first display at 60 Hz", {60}, false, false},
    {"moved from 60 Hz to 144 Hz", {60, 144}, true, true},
    {"moved from 144 Hz to 60 Hz", {144, 60}, true, false},
};

constexpr int32_t FRAMES_IF_SEEN = 30;

TEST(SightDecisions, SlowPresentsAreJudgedAtTheRefreshOfTheWindowsDisplay) {
    for (const RefreshCase& c : RefreshCases) {
        SCOPED_TRACE(c.name);
        SdlScript script;
        script.driver_name = "wayland";
        script.refresh_by_display = c.refresh_by_display;
        script.present_ms = 30;
        if (c.moved) {
            script.display_change_after_frames = 1;
            script.display_after_change = 1;
        }
        script.focus_lost_after_frames = 2;
        script.quit_after_frames = FRAMES_IF_SEEN;
        script.quit_in_wait = 1;
        const RunResult run = run_scripted(script);
        ASSERT_EQ(run.status, 0);
        const std::vector<std::string>& calls = run.record.calls;
        const bool waited = std::find(calls.begin(), calls.end(), "SDL_WaitEventTimeout(null, 100)") != calls.end();
        const auto frames = std::count(calls.begin(), calls.end(), "frame");
        EXPECT_EQ(waited, c.unseen) << frames << " frames; calls made:" << listing(calls);
        EXPECT_EQ(frames < FRAMES_IF_SEEN, c.unseen) << frames << " frames";
    }
}

}  // namespace
