// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/start_up_guards.h"

namespace {

// Checks when a video driver counts as a fallback that nobody asked for. Each row of the table
// pairs the driver in use with the hint that may have asked for one, and a single loop hands both
// to is_unasked_window_less_driver and compares the answer. A driver without windows passes if one
// whole entry of the comma-separated hint equals it, whatever the case; a driver with windows
// passes without a hint.
struct DriverCase {
    const char* name;
    const char* driver;
    // Null means that no hint was given.
    const char* asked;
    bool refused;
};

const DriverCase DriverCases[] = {
    {"offscreen as the fallback is refused", "offscreen", nullptr, true},
    {"an empty hint asks for nothing", "offscreen", "", true},
    {"offscreen asked for", "offscreen", "offscreen", false},
    {"the dummy driver asked for", "dummy", "dummy", false},
    {"the dummy driver with keyboard devices asked for", "evdev", "evdev", false},
    {"names match without regard to case", "offscreen", "OFFSCREEN", false},
    {"the last entry of a list", "offscreen", "x11,wayland,offscreen", false},
    {"the first entry of a list", "offscreen", "offscreen,x11", false},
    {"a list that does not name it", "offscreen", "x11,wayland", true},
    {"a longer name is another driver", "offscreen", "offscreens", true},
    {"a shorter name is another driver", "offscreen", "offscree", true},
    {"a driver with windows, asked for by nobody", "x11", nullptr, false},
    {"a driver with windows from a list", "wayland", "x11,wayland", false},
    {"no driver at all is not this guard's to refuse", nullptr, nullptr, false},
};

TEST(WindowLessFallback, IsRefusedUnlessAskedForByName) {
    for (const DriverCase& c : DriverCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_unasked_window_less_driver(c.driver, c.asked), c.refused);
    }
}

}  // namespace
