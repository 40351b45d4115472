// SPDX-License-Identifier: MIT
// Preloaded into the game (by hidden_cpu --presents, and by the Wayland tests), it writes when
// each SDL_RenderPresent began and how long it took, one line each ("start_ns took_us", both
// from CLOCK_MONOTONIC) to the file QUARANTILE_PRESENT_TIMES names. On Wayland the present is
// where SDL waits for the compositor's frame callback, so these are the times the game judges
// by. QUARANTILE_PRESENT_DELAY_MS holds each present that much longer, as a slow machine does.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Renderer;

namespace {

using Present = void (*)(SDL_Renderer*);

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long delay_ms() {
    const char* const text = getenv("QUARANTILE_PRESENT_DELAY_MS");
    return text == nullptr ? 0 : strtol(text, nullptr, 10);
}

int open_log() {
    const char* const path = getenv("QUARANTILE_PRESENT_TIMES");
    if (path == nullptr || path[0] == '\0') return -1;
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    static const int log = open_log();
    static const long delay = delay_ms();
    if (real == nullptr) return;
    const long long start = now_ns();
    real(renderer);
    if (delay > 0) {
        const timespec pause = {delay / 1000, (delay % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
    const long long took_us = (now_ns() - start) / 1000;
    if (log < 0) return;
    char line[48];
    const int length = snprintf(line, sizeof line, "%lld %lld\n", start, took_us);
    if (length <= 0) return;
    // One write per line keeps lines whole; a lost line only thins the measurement.
    const ssize_t written = write(log, line, static_cast<size_t>(length));
    (void)written;
}
