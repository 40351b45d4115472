// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <strings.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "desktop/start_up_guards.h"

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

static bool is_window_less(const char* driver) {
    bool window_less = false;
    for (const char* const name : WINDOW_LESS_DRIVERS) window_less = window_less || strcasecmp(driver, name) == 0;
    return window_less;
}

bool is_unasked_window_less_driver(const char* driver, const char* asked) {
    if (driver == nullptr) return false;
    return is_window_less(driver) && (asked == nullptr || !names_driver(asked, driver));
}

// SDL reads the variable as a hint of that name; the name has a macro only since SDL 2.0.22.
constexpr const char* VIDEO_DRIVER_HINT = "SDL_VIDEODRIVER";

bool wayland_may_be_reachable(const char* socket, const char* display, const char* runtime_dir) {
    if (socket != nullptr) return true;
    if (display != nullptr && display[0] == '/') return true;
    return runtime_dir != nullptr && runtime_dir[0] == '/';
}

// X11 opens DISPLAY or nothing, so without it SDL's X11 driver can only fail.
static bool may_show_a_window(const char* driver, bool x11_display) {
    if (strcasecmp(driver, "wayland") == 0 || is_window_less(driver)) return false;
    return x11_display || strcasecmp(driver, "x11") != 0;
}

bool drivers_past_wayland(const char* const* drivers, int32_t count, bool x11_display, char* into, size_t size) {
    if (size == 0) return false;
    size_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!may_show_a_window(drivers[i], x11_display)) continue;
        const size_t length = strlen(drivers[i]);
        const size_t comma = used > 0 ? 1 : 0;
        if (used + comma + length >= size) return false;
        if (comma != 0) into[used] = ',';
        memcpy(into + used + comma, drivers[i], length);
        used += comma + length;
    }
    into[used] = '\0';
    return true;
}

// Room for every driver name of an SDL build, and more.
constexpr size_t MAX_DRIVER_LIST = 128;
// The drivers the game itself asked SDL for; empty where it left SDL its own choice.
static char steered_drivers[MAX_DRIVER_LIST] = "";

static bool is_set(const char* value) { return value != nullptr && value[0] != '\0'; }

static void say_no_display() { fprintf(stderr, "SDL_Init: %s\n", NO_DISPLAY_TEXT); }

// SDL reads SDL_VIDEODRIVER as a hint since 2.0.22; before, only from the environment.
static bool ask_sdl_for(const char* drivers) {
    SDL_version linked = {};
    SDL_GetVersion(&linked);
    if (SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 0, 22)) {
        return SDL_SetHint(VIDEO_DRIVER_HINT, drivers) == SDL_TRUE;
    }
    return setenv(VIDEO_DRIVER_HINT, drivers, 1) == 0;
}

constexpr int32_t MAX_DRIVERS = 32;

bool steer_past_unreachable_wayland() {
    steered_drivers[0] = '\0';
    // SDL 3 reads SDL_VIDEO_DRIVER too, under sdl2-compat as well.
    if (is_set(getenv(VIDEO_DRIVER_HINT)) || is_set(getenv("SDL_VIDEO_DRIVER"))) return true;
    if (wayland_may_be_reachable(getenv("WAYLAND_SOCKET"), getenv("WAYLAND_DISPLAY"), getenv("XDG_RUNTIME_DIR"))) {
        return true;
    }
    const char* drivers[MAX_DRIVERS] = {};
    int32_t count = 0;
    const int32_t available = SDL_GetNumVideoDrivers();
    for (int32_t i = 0; i < available && count < MAX_DRIVERS; ++i) {
        const char* const name = SDL_GetVideoDriver(i);
        if (name != nullptr) drivers[count++] = name;
    }
    char list[sizeof(steered_drivers)] = "";
    if (!drivers_past_wayland(drivers, count, is_set(getenv("DISPLAY")), list, sizeof(list))) return true;
    if (list[0] == '\0') {
        say_no_display();
        return false;
    }
    if (ask_sdl_for(list)) memcpy(steered_drivers, list, sizeof(list));
    return true;
}

void report_init_failure() {
    const char* const error = SDL_GetError();
    const size_t length = strlen(steered_drivers);
    // SDL's "<drivers> not available" would name drivers the player never asked for.
    if (length > 0 && strncmp(error, steered_drivers, length) == 0 && strcmp(error + length, " not available") == 0) {
        say_no_display();
        return;
    }
    fprintf(stderr, "SDL_Init: %s\n", error);
}

bool refuse_window_less_fallback(const char* driver) {
    if (!is_unasked_window_less_driver(driver, SDL_GetHint(VIDEO_DRIVER_HINT))) return false;
    say_no_display();
    SDL_Quit();
    return true;
}

void keep_x_key_text_latin1() {
    SDL_version linked = {};
    SDL_GetVersion(&linked);
    const int32_t version = SDL_VERSIONNUM(linked.major, linked.minor, linked.patch);
    if (version >= SDL_VERSIONNUM(2, 24, 0) && version < SDL_VERSIONNUM(2, 28, 0))
        setenv("_XKB_CHARSET", "ISO8859-1", 1);
}
