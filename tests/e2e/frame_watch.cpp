// SPDX-License-Identifier: MIT
#include "frame_watch.h"

#include <X11/extensions/Xdamage.h>

// Opens a second connection to the display of d, has the Damage extension report there on w, and
// counts the reports as they queue up. Until this succeeds, the two queries answer 0 or false at
// once. Both empty the same queue, so reports taken by one are gone for the other.
bool watch_frames(Display* const d, const Window w, FrameWatch& watch) {
    stop_watching_frames(watch);
    watch.connection = XOpenDisplay(DisplayString(d));
    if (watch.connection == nullptr) return false;
    int error_base = 0;
    if (XDamageQueryExtension(watch.connection, &watch.event_base, &error_base) == False) {
        stop_watching_frames(watch);
        return false;
    }
    // A report for every rectangle drawn, with no region to clear between frames.
    watch.damage = XDamageCreate(watch.connection, w, XDamageReportRawRectangles);
    // Xlib may only have buffered the request; the round trip puts it in force before the caller
    // goes on.
    XSync(watch.connection, False);
    return true;
}

// Takes every report that has come; how many were of drawing into the window.
static int32_t drawing_reports(FrameWatch& watch) {
    int32_t drawn = 0;
    while (XPending(watch.connection) > 0) {
        XEvent event;
        XNextEvent(watch.connection, &event);
        if (event.type == watch.event_base + XDamageNotify) ++drawn;
    }
    return drawn;
}

static bool drawing_reported(FrameWatch& watch) { return drawing_reports(watch) > 0; }

int32_t drawings_since_last_look(FrameWatch& watch) {
    if (watch.connection == nullptr) return 0;
    return drawing_reports(watch);
}

bool drawn_within(FrameWatch& watch, const milliseconds deadline) {
    if (watch.connection == nullptr) return false;
    XSync(watch.connection, False);
    // Discards the reports the sync brought in, so only later ones can end the wait.
    drawing_reported(watch);
    return wait_until(deadline, [&] { return drawing_reported(watch); });
}

void stop_watching_frames(FrameWatch& watch) {
    if (watch.connection == nullptr) return;
    // Still 0 if the extension query failed.
    if (watch.damage != 0) XDamageDestroy(watch.connection, watch.damage);
    XCloseDisplay(watch.connection);
    watch = FrameWatch{};
}
