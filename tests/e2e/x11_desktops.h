// SPDX-License-Identifier: MIT
// The X11 desktops players run, each with its own settings daemon and window manager from
// Debian's packages, in a private Xvfb with a session bus and a home of its own: the scale is
// set through the desktop's own setting, and what its daemon published is read back as any
// client reads it. Leaving the window goes through what the window manager itself offers.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <X11/Xlib.h>

#include "x_session.h"

enum X11Desktop : uint8_t { X11_I3, X11_MATE, X11_XFCE, X11_GNOME, X11_KWIN, X11_CINNAMON };

struct X11DesktopSetup {
    X11Desktop desktop;
    int32_t server_dpi;    // the X server's own (Xvfb -dpi); 0 leaves Xvfb's
    int32_t window_scale;  // the desktop's window scaling: 1 or 2
    // A text density set as the desktop sets one, 0 for none: i3 and Plasma write Xft.dpi into
    // the resources, Xfce its /Xft/DPI.
    int32_t text_dpi;
};

// What a client of the desktop reads: the Xft.dpi resource (xrdb -query), and the integer
// settings of the XSETTINGS manager.
struct PublishedSettings {
    std::string resource_dpi;  // empty where there is none
    bool has_manager = false;
    std::map<std::string, int32_t> xsettings;
};

struct X11DesktopSession {
    X11DesktopSetup setup{};
    XServer server;
    std::string folder;  // HOME, the XDG folders and the session bus's socket
    std::string bus;
    Child bus_daemon;
    Child settings_daemon;
    Child window_manager;
    std::string version;  // the window manager's, as it reports it
};

const char* x11_desktop_name(X11Desktop desktop);

// Returns an empty string once the window manager runs and the settings daemon has published,
// else what failed. screen is Xvfb's geometry.
std::string start_x11_desktop(X11DesktopSession& session, const X11DesktopSetup& setup,
                              const std::string& screen = "3840x2160x24");
void stop_x11_desktop(X11DesktopSession& session);

// What a client started in the session needs: its display, home and bus.
EnvEdits x11_desktop_env(const X11DesktopSession& session);

PublishedSettings published_settings(const X11DesktopSession& session);
std::string describe(const PublishedSettings& published);

// Leaving the window and coming back, through the window manager: true once it has done it.
bool focus_window(X11DesktopSession& session, Window window);
bool minimise_window(X11DesktopSession& session, Window window);
// Workspaces count from 0.
bool switch_workspace(X11DesktopSession& session, int32_t workspace);
// i3 only: the window put away in the scratchpad, and shown from it again.
bool move_to_scratchpad(X11DesktopSession& session, Window window);
bool show_from_scratchpad(X11DesktopSession& session, Window window);
// i3 only: the window taken out of floating into the tiling layout.
bool tile_window(X11DesktopSession& session, Window window);
// A plain window of the test's own, mapped and managed, for another window to give the focus
// to; 0 where the window manager did not take it.
Window open_other_window(X11DesktopSession& session);
