// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <strings.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <SDL.h>

#include "app/start_up_guards.h"

// SDL's drivers that show no window: the game would run unseen on them.
// evdev is the dummy driver reading the keyboard devices itself.
static constexpr const char* WINDOW_LESS_DRIVERS[] = {"offscreen", "dummy", "evdev"};

static constexpr const char* NO_DISPLAY_TEXT =
    "no display to open a window on: DISPLAY or WAYLAND_DISPLAY must name a running display server";

static bool is_closed(int32_t fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// In the order 0, 1, 2 every lower number is open by then, so open() takes the one missing.
void reopen_closed_standard_streams() {
    for (int32_t fd = 0; fd <= 2; ++fd) {
        if (is_closed(fd)) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

// SDL reads its driver list comma-separated and without regard to case.
static bool names_driver(const char* asked, const char* driver) {
    const size_t length = strlen(driver);
    for (const char* entry = asked; entry != nullptr;) {
        const char* const comma = strchr(entry, ',');
        const size_t entry_length = comma != nullptr ? static_cast<size_t>(comma - entry) : strlen(entry);
        if (entry_length == length && strncasecmp(entry, driver, length) == 0) return true;
        entry = comma != nullptr ? comma + 1 : nullptr;
    }
    return false;
}

bool is_unasked_window_less_driver(const char* driver, const char* asked) {
    if (driver == nullptr) return false;
    bool window_less = false;
    for (const char* const name : WINDOW_LESS_DRIVERS) window_less = window_less || strcmp(driver, name) == 0;
    return window_less && (asked == nullptr || !names_driver(asked, driver));
}

// SDL reads the variable as a hint of that name; the name has a macro only since SDL 2.0.22.
constexpr const char* VIDEO_DRIVER_HINT = "SDL_VIDEODRIVER";

bool refuse_window_less_fallback(const char* driver) {
    if (!is_unasked_window_less_driver(driver, SDL_GetHint(VIDEO_DRIVER_HINT))) return false;
    fprintf(stderr, "SDL_Init: %s\n", NO_DISPLAY_TEXT);
    SDL_Quit();
    return true;
}
