// SPDX-License-Identifier: MIT
// The window fitting the usable area of its display, decorations included.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "app/app.h"

struct WindowBorders {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
    friend bool operator==(const WindowBorders&, const WindowBorders&) = default;
};

// What the window may take of a display: its usable area, and the decorations around it.
struct WindowRoom {
    SDL_Rect usable;
    WindowBorders borders;
};
// SDL's Wayland driver sees neither the desktop's panels nor the window's decorations: it
// reports the whole output as usable and borders of 0. There the room allows for the largest
// panel and title bar the common desktops draw, so that the whole window fits wherever the
// compositor puts it; where the decorations are known, they are taken as they are.
WindowRoom allow_for_unseen_desktop(const SDL_Rect& usable, const WindowBorders& borders, bool desktop_unseen);

// The window asked for before it is fitted: the layout's size times the desktop's scale
// (desktop_scale.h), rounded to whole pixels.
WindowSize scaled_window_size(const App& app);
// The layout's own size where it fits, else the largest size of its proportions that does.
WindowSize fit_window_size(const SDL_Rect& usable, const WindowBorders& borders, int32_t layout_w, int32_t layout_h);
// Where the window (x, y of its inside) must go to lie wholly inside, moved as little as possible.
SDL_Point keep_window_inside(const SDL_Rect& usable, const WindowBorders& borders, const SDL_Rect& window);
WindowBorders window_borders(const App& app);
WindowSize first_window_size(const App& app);
void keep_window_on_screen(App& app, const WindowBorders& borders);
void fit_window_to_display(App& app, const WindowBorders& borders);
// SDL 2's Wayland swap reads the refresh of the window's display, and a window whose output was
// unplugged has none until SDL has set up another: there a present would crash SDL.
bool window_on_a_display(const App& app);
// SDL 2.0.18 to 2.30 free the record of a Wayland output that goes away but keep it in the
// list of every window that was on it: sway 1.7 to 1.9 send such a window no leave for it, and
// at its next leave SDL reads that output's scale from freed memory, and asks sway for a scale
// or a viewport sway ends the connection over. Only a new window starts with a clean list:
// whether the window must be made anew at an output's removal, under such an SDL on sway.
bool removed_output_stays_in_window();
// Tells a Wayland compositor that the window, just shown, is of a fixed size.
void tell_compositor_size_is_fixed(App& app);
// Lets SDL take the compositor's next size while the compositor holds the window at its own.
void take_compositor_size_while_held(App& app);
// Under SDL 3, lets it take the compositor's sizes once the window is judged unseen, until the
// player is back.
void take_compositor_size_while_unseen(App& app);
// Refits the window when the decorations differ from the known ones, and remembers them.
void refit_on_new_borders(App& app, WindowBorders& known);
// Starts the comparisons below, as every size asked for does; run also for the window's first size.
void note_size_asked(App& app);
// For a while after each size asked for, compares the X server's size of the window with SDL's
// and makes SDL take the server's: a window manager that keeps its own size for a fixed-size
// window (a tile of i3's) may never tell SDL 2.26, which then draws into a part of the window.
// The first comparison is made in the pass of the ask, before its frame.
void follow_held_window_size(App& app, uint32_t now);
// SDL has taken a size: the one told it, or the window manager's own.
void note_size_taken(App& app);
// Whether this pass's frame waits for SDL to take the size it was told, which it does within a
// pass or two; a told size that SDL never takes holds no frame for long.
bool frame_waits_for_size(const App& app, uint32_t now);
