// SPDX-License-Identifier: MIT
// The only file of the game that speaks to the X server itself: before SDL has a window there
// is no connection of SDL's to borrow, so it opens one of its own for the few reads it needs.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "app/desktop_scale.h"
#include "app/x11_display.h"

// A settings manager that quits between the question of its window and the read of it
// leaves a BadWindow error, which Xlib's own handler would answer by ending the process.
static int ignore_x_error(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

constexpr size_t SELECTION_NAME_SIZE = 32;
// Format 8: the property is a string of bytes.
constexpr int BYTES_FORMAT = 8;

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
    if (status == Success && type == settings && format == BYTES_FORMAT && data != nullptr) return data;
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

// A ConfigureNotify as a window manager sends one in place of a change it does not make:
// synthetic, the window's place in root coordinates.
static void send_configure(Display* const display, const Window window, const int x, const int y, const unsigned width,
                           const unsigned height) {
    XEvent event = {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = static_cast<int>(width);
    event.xconfigure.height = static_cast<int>(height);
    event.xconfigure.above = None;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
}

// SDL 2.26 takes the size asked for as the window's when the manager keeps its own, and hears of
// a new size only from a ConfigureNotify of a size other than the last one it heard, while a
// tiling manager's answer repeats the tile's. So the size SDL took is told first,
// then the real one, which SDL takes as a resize; and if the manager applies the size asked for
// after all, its own ConfigureNotify differs from the last one told and SDL takes that in turn.
bool follow_x11_window_size(SDL_Window* const window) {
    // Asked of any other driver, SDL would set an error message.
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    Display* const display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display, xwindow, &root, &x, &y, &width, &height, &border, &depth) == 0) return false;
    int sdl_w = 0;
    int sdl_h = 0;
    SDL_GetWindowSize(window, &sdl_w, &sdl_h);
    if (sdl_w <= 0 || sdl_h <= 0 || (width == static_cast<unsigned>(sdl_w) && height == static_cast<unsigned>(sdl_h)))
        return false;
    Window child = None;
    int root_x = 0;
    int root_y = 0;
    if (XTranslateCoordinates(display, xwindow, root, 0, 0, &root_x, &root_y, &child) == 0) return false;
    send_configure(display, xwindow, root_x, root_y, static_cast<unsigned>(sdl_w), static_cast<unsigned>(sdl_h));
    send_configure(display, xwindow, root_x, root_y, width, height);
    XFlush(display);
    return true;
}
