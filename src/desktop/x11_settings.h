// SPDX-License-Identifier: MIT
// The X11 desktop's scale as toolkits read it at start-up: the resource database and the
// XSETTINGS manager, through Xlib. Only x11_settings.cpp includes Xlib for them; the rest of the
// game sees plain values.
#pragma once

// Xft.dpi in an X resource string (xrdb's RESOURCE_MANAGER), looked up with Xlib's resource
// manager as every Xlib client looks it up: bindings, their ranks, comments. 0 where it holds
// none that is a number above 0. Allocates.
double resource_dpi(const char* resources);

// Reads the desktop's scale sources from the X server named by DISPLAY and from the
// environment. Start-up only: Xlib allocates. A C name, which the start-up test's linker
// wraps (tests/app/start_up).
extern "C" double read_x11_desktop_scale();

// Whether XGetWindowProperty's answer for the settings property holds the settings: a read that
// succeeded, of the property's own type (settings_atom), in bytes (format 8), with data. Atoms
// are Xlib's unsigned longs.
bool is_xsettings_reply(int status, unsigned long type, unsigned long settings_atom, int format,
                        const unsigned char* data);
