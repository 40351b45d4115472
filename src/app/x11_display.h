// SPDX-License-Identifier: MIT
// What the game asks the X server itself, where SDL does not tell it. Only x11_display.cpp
// includes Xlib; the rest of the shell sees plain values.
#pragma once

// Xft.dpi in an X resource string (xrdb's RESOURCE_MANAGER), looked up with Xlib's resource
// manager as every Xlib client looks it up: bindings, their ranks, comments. 0 where it holds
// none that is a number above 0. Allocates.
double resource_dpi(const char* resources);

// Reads the desktop's scale sources from the X server named by DISPLAY and from the
// environment. Start-up only: Xlib allocates.
double read_x11_desktop_scale();
