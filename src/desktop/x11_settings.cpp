// SPDX-License-Identifier: MIT
// The start-up reads of the X11 desktop's scale through Xlib: the resource database's Xft.dpi
// and the XSETTINGS manager's settings. Before SDL has a window there is no connection of SDL's
// to borrow, so it opens one of its own, and closes it once read.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include "desktop/desktop_scale.h"
#include "desktop/x11_settings.h"

// A settings manager that quits between the question of its window and the read of it
// leaves a BadWindow error, which Xlib's own handler would answer by ending the process.
static int ignore_x_error(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

constexpr size_t SELECTION_NAME_SIZE = 32;
// Format 8: the property is a string of bytes.
constexpr int BYTES_FORMAT = 8;

bool is_xsettings_reply(const int status, const unsigned long type, const unsigned long settings_atom, const int format,
                        const unsigned char* const data) {
    return status == Success && type == settings_atom && format == BYTES_FORMAT && data != nullptr;
}

// The settings manager of the default screen owns the selection _XSETTINGS_S<screen> and
// keeps the settings in a property _XSETTINGS_SETTINGS on its window. Null where there is none.
static unsigned char* xsettings_property(Display* const display, unsigned long& size) {
    char selection_name[SELECTION_NAME_SIZE];
    snprintf(selection_name, sizeof selection_name, "_XSETTINGS_S%d", XDefaultScreen(display));
    const Atom selection = XInternAtom(display, selection_name, False);
    const Window manager = XGetSelectionOwner(display, selection);
    if (manager == None) return nullptr;
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    size = 0;
    const int status = XGetWindowProperty(
        display, manager, settings, 0, LONG_MAX / 4, False, settings, &type, &format, &size, &after, &data);
    if (is_xsettings_reply(status, type, settings, format, data)) return data;
    if (data != nullptr) XFree(data);
    size = 0;
    return nullptr;
}

double resource_dpi(const char* const resources) {
    if (resources == nullptr) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 0;
    char* type = nullptr;
    XrmValue value = {0, nullptr};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) == True && value.addr != nullptr)
        dpi = leading_decimal(value.addr);
    XrmDestroyDatabase(database);
    return dpi;
}

double read_x11_desktop_scale() {
    const char* const gdk = getenv("GDK_SCALE");  // NOLINT(concurrency-mt-unsafe): one thread
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr) return desktop_scale(DesktopScaleSources{0, nullptr, 0, gdk});
    XErrorHandler const previous = XSetErrorHandler(ignore_x_error);
    unsigned long size = 0;
    unsigned char* const settings = xsettings_property(display, size);
    XSync(display, False);
    XSetErrorHandler(previous);
    const double scale =
        desktop_scale(DesktopScaleSources{resource_dpi(XResourceManagerString(display)), settings, size, gdk});
    if (settings != nullptr) XFree(settings);
    XCloseDisplay(display);
    return scale;
}
