// SPDX-License-Identifier: MIT
// The scale an X11 desktop asks its applications to draw at (200 % on a 4K laptop), read
// from the places toolkits read it. Wayland tells SDL the scale itself; no SDL scales an X11
// window, so there the shell asks for a window of the layout's size times this scale.
#pragma once

#include <cstddef>
#include <cstdint>

// Beyond any desktop's setting; a larger value is a typing error, and the window fit
// shrinks whatever does not fit the screen in any case.
constexpr double MAX_DESKTOP_SCALE = 10;

// What each source holds, as the X server and the environment give it; null or 0 where absent.
struct DesktopScaleSources {
    double resource_dpi;       // the Xft.dpi resource, as x11_settings.h reads it
    const uint8_t* xsettings;  // the XSETTINGS manager's _XSETTINGS_SETTINGS property
    size_t xsettings_size;
    const char* gdk_scale;  // the GDK_SCALE environment variable
};

// The decimal number at the start of text (blanks before it allowed), whatever follows it;
// 0 where there is none. Read without the locale, as every X client writes it.
double leading_decimal(const char* text);
// The integer setting called name, if the settings hold one.
bool xsettings_int(const uint8_t* data, size_t size, const char* name, int32_t& value);
// A whole number, read as GTK reads it: the leading digits; 0 where there are none.
double gdk_scale(const char* text);

// The scale the desktop means for windows, in GTK's order: GDK_SCALE, else XSETTINGS
// Gdk/WindowScalingFactor; a whole number, 0 where neither gives one above 0.
int32_t window_scale(const DesktopScaleSources& sources);
// The text density over 96 dpi: the Xft.dpi resource, else XSETTINGS Xft/DPI; 0 where neither
// gives one. Within a few per cent of a whole number it is that whole number: a desktop that
// writes its X server's own dpi there (100 for 96) means no scale of its own.
double text_density_scale(const DesktopScaleSources& sources);

// A window scale above 1 where one is published, drawn pixel for pixel; else the text density
// (i3 and plain X servers, Plasma at 150 %, a desktop's text scaling); held within 1 and
// MAX_DESKTOP_SCALE, and 1 where none is.
double desktop_scale(const DesktopScaleSources& sources);
