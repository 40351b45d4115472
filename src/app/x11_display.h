// SPDX-License-Identifier: MIT
// What the game asks the X server itself, where SDL does not tell it. Only x11_display.cpp
// includes Xlib; the rest of the shell sees plain values.
#pragma once

// Reads the desktop's scale sources from the X server named by DISPLAY and from the
// environment. Start-up only: Xlib allocates.
double read_x11_desktop_scale();

// Whether XGetWindowProperty's answer for the settings property holds the settings: a read that
// succeeded, of the property's own type (settings_atom), in bytes (format 8), with data. Atoms
// are Xlib's unsigned longs.
bool is_xsettings_reply(int status, unsigned long type, unsigned long settings_atom, int format,
                        const unsigned char* data);
