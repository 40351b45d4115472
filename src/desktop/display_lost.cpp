// SPDX-License-Identifier: MIT
#include "desktop/display_lost.h"

#include <unistd.h>
#include <wayland-client-core.h>

#include <cstdio>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

void say_display_lost() { fputs("Vorlune: display connection lost\n", stderr); }

// Xlib's handler may not return. Nothing can be asked of the server any more, and what exit
// would run may ask it: the process ends at once.
static int end_on_lost_x11_display(Display* /*display*/) {
    say_display_lost();
    _exit(DISPLAY_LOST_STATUS);
}

void catch_lost_x11_display() { XSetIOErrorHandler(end_on_lost_x11_display); }

bool wayland_display_lost(SDL_Window* const window) {
    if (window == nullptr) return false;
    SDL_SysWMinfo info;
    // SDL 2.0.20 answers only a caller of its own minor version.
    SDL_GetVersion(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    return info.info.wl.display != nullptr && wl_display_get_error(info.info.wl.display) != 0;
}
