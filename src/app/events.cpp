// SPDX-License-Identifier: MIT
#include "app/app.h"
#include "app/keyboard.h"
#include "desktop/frame_fit.h"
#include "desktop/sight.h"
#include "desktop/window_fit.h"
#include "game/game.h"

// On a real return the configure may come before the keyboard, whose own focus event SDL then
// drops as already sent. An App without a window (the unit tests') counts as having it.
static bool has_keyboard(const App& app) { return SDL_GetKeyboardFocus() == app.window; }

static void in_front_of_player(App& app) {
    app.sight.unfocused = 0;
    app.sight.keyboard_awaited = 0;
    app.sight.hidden = 0;
    app.sight.x11_unseen = 0;
    back_in_view(app.sight.presents);
}

// A window made anew (run.cpp) leaves the old one's hide and loss of focus in the queue, which
// are not the player leaving. An App without a window (the unit tests') takes every event.
static bool of_another_window(const App& app, const SDL_WindowEvent& event) {
    return app.window != nullptr && event.windowID != SDL_GetWindowID(app.window);
}

static void handle_window_event(App& app, const SDL_WindowEvent& event) {
    if (of_another_window(app, event)) return;
    switch (event.event) {
    // A new size, display or scale is drawn at once: a window judged unseen by its presents may
    // be a visible one on a slow machine, and its last frame no longer fits it.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        note_size_taken(app);
        fit_renderer_to_window(app);
        take_compositor_size_while_held(app);
        back_in_view(app.sight.presents);
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        fit_renderer_to_window(app);
        watch_display_refresh(app);
        back_in_view(app.sight.presents);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        app.sight.unfocused = 1;
        app.sight.keyboard_awaited = 0;
        app.sight.window_news = 1;
        break;
    // A window with the keyboard is in front of the player, whatever else SDL said. SDL's
    // Wayland driver also reports focus gained for a configure that lists the window activated:
    // GNOME 48 sends one, still activated, to a window on another workspace when it suspends it,
    // while the keyboard stays away. There only the keyboard's arrival brings the player, and
    // one frame's present tells whether the window is shown.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (has_keyboard(app)) {
            in_front_of_player(app);
        } else {
            app.sight.keyboard_awaited = 1;
            look_again(app.sight.presents);
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        app.sight.hidden = 1;
        app.sight.window_news = 1;
        break;
    // Drivers say that a window is back on screen with different ones of these.
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED:
        app.sight.hidden = 0;
        app.sight.window_news = 1;
        back_in_view(app.sight.presents);
        break;
    default: break;
    }
}

// A game the player has left is paused as the pause key pauses it, and only the player
// resumes it. One already paused, over or under the help is left as it is.
static void pause_if_left(App& app) {
    GameState& g = app.game;
    const bool running = g.phase == PHASE_ACTIVE || g.phase == PHASE_PURGE || g.phase == PHASE_SETTLE;
    if ((app.sight.unfocused || app.sight.hidden) && running && !g.help_shown) toggle_halt(g);
}

// A quit does not stop the drain: keys queued behind the close are still handled.
// The system's own key repeats are dropped; held movement keys repeat on our clock.
// Leaving is judged on the emptied queue: SDL hides and shows, or unfocuses and refocuses,
// a window it is still making (and sway a window whose keyboard it replaces) within one
// drain, and that is not the player leaving.
void drain_events(App& app) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: app.quit = 1; break;
        case SDL_KEYDOWN:
            // Only a window in front of the player gets keys: a change SDL missed cannot keep
            // pausing a game the player resumes.
            in_front_of_player(app);
            if (event.key.repeat == 0) on_key_down(app, event.key.keysym);
            break;
        case SDL_KEYUP: on_key_up(app, event.key.keysym); break;
        case SDL_KEYMAPCHANGED: read_keymap(app); break;
        case SDL_WINDOWEVENT: handle_window_event(app, event.window); break;
        // SDL names the display it removed, not the windows that were on it: a window across
        // two outputs holds both.
        case SDL_DISPLAYEVENT:
            if (event.display.event == SDL_DISPLAYEVENT_DISCONNECTED && removed_output_stays_in_window())
                app.window_holds_freed_output = 1;
            break;
        default: break;
        }
    }
    if (app.sight.keyboard_awaited && has_keyboard(app)) in_front_of_player(app);
    pause_if_left(app);
}
