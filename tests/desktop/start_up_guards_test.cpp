// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/start_up_guards.h"

namespace {

// Table-driven tests of checks on the video driver, on Wayland and on the standard streams. The
// first three tables feed plain arguments to functions and compare the results, all inside the
// test process. The last one closes descriptors 0 to 2, so each row runs in a forked child, which
// sends its findings back as text through a pipe; an empty text means the row passed. Row names go
// to SCOPED_TRACE, so a failure says which row it came from.
struct DriverCase {
    const char* name;
    const char* driver;
    const char* asked;
    bool refused;
};

// The rows for "offscreens" and "offscree" rule out matching by substring or by prefix: a list
// entry has to equal the driver's name over its whole length.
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

struct WaylandCase {
    const char* name;
    const char* socket;
    const char* display;
    const char* runtime_dir;
    bool reachable;
};

const WaylandCase WaylandCases[] = {
    {"nothing set", nullptr, nullptr, nullptr, false},
    {"a display name without a runtime folder", nullptr, "wayland-1", nullptr, false},
    {"a runtime folder that is not an absolute path", nullptr, "wayland-1", "run/user/1000", false},
    {"an empty runtime folder", nullptr, nullptr, "", false},
    {"a runtime folder, where wayland-0 may be", nullptr, nullptr, "/run/user/1000", true},
    {"a display name in a runtime folder", nullptr, "wayland-1", "/run/user/1000", true},
    {"an absolute display path needs no runtime folder", nullptr, "/run/user/1000/wayland-1", nullptr, true},
    {"a connection handed over needs nothing else", "3", nullptr, nullptr, true},
};

TEST(UnreachableWayland, IsToldAsLibwaylandTellsIt) {
    for (const WaylandCase& c : WaylandCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wayland_may_be_reachable(c.socket, c.display, c.runtime_dir), c.reachable);
    }
}

struct DriverListCase {
    const char* name;
    std::vector<const char*> drivers;
    bool x11_display;
    // Bytes in the buffer, the closing NUL included: "x11,KMSDRM" has 10 characters, so 11 is
    // enough and 10 is refused.
    size_t size;
    bool fits;
    const char* list;
};

// SDL 2's drivers on Debian, and SDL 3's order, which puts Wayland first.
const std::vector<const char*> SDL2_DRIVERS = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
const std::vector<const char*> SDL3_DRIVERS = {"wayland", "x11", "kmsdrm", "offscreen", "dummy", "evdev"};

// These rows copy the two driver lists while the program starts, so the lists must stay defined
// above: within one file, such objects are initialised in order of definition.
const DriverListCase DriverListCases[] = {
    {"SDL 2 with an X11 display", SDL2_DRIVERS, true, 64, true, "x11,KMSDRM"},
    {"SDL 3 with an X11 display", SDL3_DRIVERS, true, 64, true, "x11,kmsdrm"},
    {"without an X11 display", SDL2_DRIVERS, false, 64, true, "KMSDRM"},
    {"nothing left that shows a window", {"x11", "wayland", "offscreen", "dummy"}, false, 64, true, ""},
    {"names without regard to case", {"Wayland", "X11", "OffScreen"}, true, 64, true, "X11"},
    {"a list that just fits", SDL2_DRIVERS, true, 11, true, "x11,KMSDRM"},
    {"a list one byte too long", SDL2_DRIVERS, true, 10, false, nullptr},
    {"no room at all", SDL2_DRIVERS, true, 0, false, nullptr},
};

TEST(UnreachableWayland, SdlIsOfferedTheDriversThatMayShowAWindow) {
    for (const DriverListCase& c : DriverListCases) {
        SCOPED_TRACE(c.name);
        // One byte more than the function is told of holds a '#' as a sentinel. The extra byte
        // also gives the row of size 0 a real buffer, where index 0 is the sentinel itself.
        std::string into(c.size + 1, '#');
        const bool fits = drivers_past_wayland(
            c.drivers.data(), static_cast<int32_t>(c.drivers.size()), c.x11_display, into.data(), c.size);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(into[c.size], '#') << "written past the buffer";
        if (c.fits) {
            EXPECT_STREQ(into.c_str(), c.list);
        }
    }
}

struct ClosedCase {
    const char* name;
    bool closed[3];
};

const ClosedCase ClosedCases[] = {
    {"standard input", {true, false, false}},
    {"standard output", {false, true, false}},
    {"standard error", {false, false, true}},
    {"output and error", {false, true, true}},
    {"all three", {true, true, true}},
};

// What is wrong with descriptor fd after the guard, or "" if nothing: a closed one must be
// /dev/null, read-only for input and write-only for the others; an open one is left alone.
std::string fault_of(const int32_t fd, const bool was_closed, const struct stat& before) {
    // Appended, not "descriptor " + ...: GCC 12 warns falsely (-Wrestrict) of a literal put before a string.
    std::string name = "descriptor ";
    name += std::to_string(fd) + " ";
    struct stat now = {};
    if (fstat(fd, &now) != 0) return name + "is closed";
    if (!was_closed) {
        // Device and inode together identify a file, so a descriptor that was open must still show
        // the pair recorded before the guard ran.
        return now.st_dev == before.st_dev && now.st_ino == before.st_ino ? "" : name + "was replaced";
    }
    struct stat null_device = {};
    if (stat("/dev/null", &null_device) != 0) return "no /dev/null to compare with";
    if (!S_ISCHR(now.st_mode) || now.st_rdev != null_device.st_rdev || now.st_ino != null_device.st_ino)
        return name + "is not /dev/null";
    // F_GETFL also returns status flags such as O_APPEND; the mask leaves only the access mode.
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    const int wanted = fd == 0 ? O_RDONLY : O_WRONLY;
    return access == wanted ? "" : name + "has access mode " + std::to_string(access);
}

// Each case in a child of its own, which reports through a pipe above the three standard
// numbers, since the ones it closes may be the ones gtest writes to.
std::string faults_in_child(const ClosedCase& c) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(report[0]);
        struct stat before[3] = {};
        // Each record is taken before its descriptor can be closed, and all closing is done before
        // the guard runs, so it meets the row's whole combination at once.
        for (int32_t fd = 0; fd <= 2; ++fd) {
            fstat(fd, &before[fd]);
            if (c.closed[fd]) close(fd);
        }
        reopen_closed_standard_streams();
        std::string faults;
        for (int32_t fd = 0; fd <= 2; ++fd) {
            const std::string fault = fault_of(fd, c.closed[fd], before[fd]);
            if (!fault.empty()) faults += fault + "; ";
        }
        const ssize_t written = write(report[1], faults.data(), faults.size());
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // and keeps the child from returning into the rest of the tests.
        _exit(written == static_cast<ssize_t>(faults.size()) ? 0 : 1);
    }
    // The parent's copy of the write end has to go first: while it is open, read never reports end
    // of file and the loop below would hang.
    close(report[1]);
    std::string faults;
    char chunk[256];
    // Reading to the end before waitpid means a child with a long report can't block on a full
    // pipe while the parent waits for it.
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) faults.append(chunk, static_cast<size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Catches a child that was killed or wrote only part of its text, which an empty report alone
    // would pass off as success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) faults += "the child did not report";
    return faults;
}

TEST(ClosedStandardStreams, AreOpenedOnDevNullWithTheirOwnAccessMode) {
    for (const ClosedCase& c : ClosedCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(faults_in_child(c), "");
    }
}

}  // namespace
