// SPDX-License-Identifier: MIT
// The X server's report of every drawing into a window, on a connection of its own so that no
// other reader takes the reports: each frame the game presents is one, whatever it shows (a
// paused game's frames differ only in the scanlines' phase, so two shots may look alike).
#pragma once

#include <X11/Xlib.h>

#include "x_session.h"

struct FrameWatch {
    Display* connection = nullptr;
    unsigned long damage = 0;
    int event_base = 0;
};

bool watch_frames(Display* d, Window w, FrameWatch& watch);
// True once the window is drawn within `deadline` of the call; what was drawn before counts not.
bool drawn_within(FrameWatch& watch, milliseconds deadline);
// The reports of drawing that have come since the last look, without waiting: a frame may be
// reported as several.
int32_t drawings_since_last_look(FrameWatch& watch);
void stop_watching_frames(FrameWatch& watch);
