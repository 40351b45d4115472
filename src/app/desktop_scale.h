// SPDX-License-Identifier: MIT
// The scale an X11 desktop asks its applications to draw at (200 % on a 4K laptop), read
// from the places toolkits read it. Wayland tells SDL the scale itself; no SDL scales an X11
// window, so there the shell asks for a window of the layout's size times this scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/app.h"

// Beyond any desktop's setting; a larger value is a typing error, and the window fit
// shrinks whatever does not fit the screen in any case.
constexpr double MAX_DESKTOP_SCALE = 10;

// What each source holds, as the X server and the environment give it; null where absent.
struct DesktopScaleSources {
    const char* resources;     // the X resource string (xrdb's RESOURCE_MANAGER)
    const uint8_t* xsettings;  // the XSETTINGS manager's _XSETTINGS_SETTINGS property
    size_t xsettings_size;
    const char* gdk_scale;  // the GDK_SCALE environment variable
};

// Each gives 0 where its source says nothing usable: absent, not a number, not above 0.
// Xft.dpi over 96, as the desktop writes it for its fonts and Xft reads it.
double resource_dpi_scale(const char* resources);
// The integer setting called name, if the settings hold one.
bool xsettings_int(const uint8_t* data, size_t size, const char* name, int32_t& value);
// Gdk/WindowScalingFactor, else Xft/DPI (in 1024ths of a dot per inch) over 96.
double xsettings_scale(const uint8_t* data, size_t size);
// A whole number, read as GTK reads it: the leading digits.
double gdk_scale(const char* text);

// The first source that gives a scale, in SDL 3's order: Xft.dpi, XSETTINGS, GDK_SCALE;
// held within 1 and MAX_DESKTOP_SCALE, and 1 where none does.
double desktop_scale(const DesktopScaleSources& sources);

// The window asked for: the layout's size times the desktop's scale, rounded to whole pixels.
WindowSize scaled_window_size(const App& app);
