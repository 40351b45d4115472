// SPDX-License-Identifier: MIT
#include "app/app.h"
#include "app/frame_fit.h"
#include "app/keyboard.h"

static void handle_window_event(App& app, const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        fit_renderer_to_window(app);
    }
}

// A quit does not stop the drain: keys queued behind the close are still handled.
// The system's own key repeats are dropped; held movement keys repeat on our clock.
void drain_events(App& app) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: app.quit = 1; break;
        case SDL_KEYDOWN:
            if (event.key.repeat == 0) on_key_down(app, event.key.keysym.sym);
            break;
        case SDL_KEYUP: on_key_up(app, event.key.keysym.sym); break;
        case SDL_WINDOWEVENT: handle_window_event(app, event.window); break;
        default: break;
        }
    }
}
