// SPDX-License-Identifier: MIT
// The answer of the X server to the read of the settings property, judged without a server.
#include <gtest/gtest.h>

// After gtest, whose own None Xlib's macro would rename.
#include <X11/X.h>
#include <X11/Xatom.h>

#include "desktop/x11_settings.h"

namespace {

// The property's own atom, as the server might number it.
constexpr unsigned long SETTINGS = 301;
const unsigned char BYTES[] = {0, 0, 0, 0};

struct ReplyCase {
    const char* name;
    int status;
    unsigned long type;
    int format;
    const unsigned char* data;
    bool accepted;
};

// A property of another type or format is not the settings, and read as them it would be
// parsed as bytes it does not hold.
const ReplyCase ReplyCases[] = {
    {"the settings", Success, SETTINGS, 8, BYTES, true},
    {"a manager that quit before the read", BadWindow, SETTINGS, 8, BYTES, false},
    {"a failed read with data", BadAlloc, SETTINGS, 8, BYTES, false},
    {"no such property", Success, None, 0, nullptr, false},
    {"a property of another type", Success, XA_STRING, 8, BYTES, false},
    {"a property in 16-bit units", Success, SETTINGS, 16, BYTES, false},
    {"a property in 32-bit units", Success, SETTINGS, 32, BYTES, false},
    {"the settings' type and format without data", Success, SETTINGS, 8, nullptr, false},
};

TEST(XsettingsReply, OnlyASuccessfulReadOfTheSettingsTypeInBytesIsTheSettings) {
    for (const ReplyCase& c : ReplyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_xsettings_reply(c.status, c.type, SETTINGS, c.format, c.data), c.accepted);
    }
}

}  // namespace
