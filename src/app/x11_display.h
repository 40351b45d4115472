// SPDX-License-Identifier: MIT
// What the game asks the X server itself, where SDL does not tell it. Only x11_display.cpp
// includes Xlib; the rest of the shell sees plain values.
#pragma once

struct SDL_Window;

// Xft.dpi in an X resource string (xrdb's RESOURCE_MANAGER), looked up with Xlib's resource
// manager as every Xlib client looks it up: bindings, their ranks, comments. 0 where it holds
// none that is a number above 0. Allocates.
double resource_dpi(const char* resources);

// Reads the desktop's scale sources from the X server named by DISPLAY and from the
// environment. Start-up only: Xlib allocates.
double read_x11_desktop_scale();

// Where the X server holds SDL's window at a size other than the one SDL takes it to have (a
// tiling window manager keeps a fixed-size window at its tile's), tells SDL the real size, as
// a resize; true if it did. Nothing on any other video driver. Allocates nothing: a few
// requests on SDL's own connection, one of them a round trip.
bool follow_x11_window_size(SDL_Window* window);
