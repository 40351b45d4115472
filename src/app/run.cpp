// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdio>

#include "app/app.h"
#include "app/keyboard.h"
#include "app/layout.h"
#include "desktop/display_lost.h"
#include "desktop/frame_fit.h"
#include "desktop/sight.h"
#include "desktop/start_up_guards.h"
#include "desktop/utf8_ctype.h"
#include "desktop/window_fit.h"
#include "desktop/x11_settings.h"
#include "desktop/x11_watch.h"
#include "game/game.h"
#include "render/render.h"

static constexpr const char* WINDOW_TITLE = "Vorlune \xE2\x80\x94 Quarantile";
constexpr int32_t START_SIZE = 32;
constexpr uint32_t WINDOW_FLAGS = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
constexpr uint32_t LOOP_SLEEP_MS = 1;

static SDL_Renderer* create_renderer(SDL_Window* window) {
    SDL_Renderer* const accelerated =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (accelerated != nullptr) return accelerated;
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// The X server is asked about the window while the player is away from it: at once on SDL's
// news of focus or visibility, else now and then (x11_sight_due). At the window it is in view.
// The answer comes on a later pass; one asked before SDL's latest news, or that finds the
// player back, is out of date.
static void look_at_x11_window(App& app, const uint32_t now) {
    X11Sight sight = {};
    if (take_x11_sight(app.sight.x11, now, sight) && app.sight.unfocused && !app.sight.window_news)
        app.sight.x11_unseen = x11_unseen(sight) ? 1 : 0;
    if (!x11_sight_due(app, now)) return;
    // With a round still owed, the news waits for its answer.
    if (!ask_x11_sight(app.sight.x11, now)) return;
    app.sight.window_news = 0;
    app.sight.last_x11_read_ms = now;
}

// The frame's time is mostly the present's, which on Wayland waits for the compositor.
static void draw_timed_frame(App& app, const uint32_t now) {
    const uint64_t start = SDL_GetPerformanceCounter();
    render_frame(app);
    const uint64_t took = (SDL_GetPerformanceCounter() - start) * 1000U / SDL_GetPerformanceFrequency();
    note_present(
        app.sight.presents, static_cast<uint32_t>(SDL_min(took, uint64_t{UINT32_MAX})), left_standing_still(app));
    app.sight.presents.last_frame_ms = now;
}

// One clock reading serves the whole pass. A pass that does not draw (a window nobody sees, or
// one on no display) waits for SDL's next event in place of the sleep; the event itself is left
// for the next pass's drain, whose frame, if the window is shown again, follows at once.
static void run_pass(App& app, uint32_t& anchor, WindowBorders& borders) {
    drain_events(app);
    take_compositor_size_while_unseen(app);
    refit_on_new_borders(app, borders);
    const uint32_t now = SDL_GetTicks();
    follow_held_window_size(app, now);
    look_at_x11_window(app, now);
    repeat_held_keys(app, now);
    run_due_ticks(app, now, anchor);
    // The window keeps its last frame meanwhile.
    if (frame_waits_for_size(app, now)) {
        SDL_Delay(LOOP_SLEEP_MS);
        return;
    }
    if (!draws_this_pass(app, now) || !window_on_a_display(app)) {
        // An answer the X server owes is taken soon after it comes, as a drawing pass would.
        SDL_WaitEventTimeout(
            nullptr, x11_replies_awaited(app.sight.x11, now) ? static_cast<int>(LOOP_SLEEP_MS) : HIDDEN_WAIT_MS);
        return;
    }
    draw_timed_frame(app, now);
    SDL_Delay(LOOP_SLEEP_MS);
}

// The window and all that is made for it: the renderer, the frame target, its fit on the
// display and the watches on it. On failure the game has no window, the reason said.
static bool open_window(App& app, WindowBorders& borders, const char* const driver) {
    const WindowSize size = first_window_size(app);
    app.window =
        SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, WINDOW_FLAGS);
    if (app.window == nullptr) {
        fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return false;
    }
    app.size.asked = size;
    note_size_asked(app);
    tell_compositor_size_is_fixed(app);
    app.renderer = create_renderer(app.window);
    if (app.renderer == nullptr) {
        fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(app.window);
        app.window = nullptr;
        return false;
    }
    app.frame.texture = create_frame_target(app.renderer, SDL_GetWindowPixelFormat(app.window));
    keep_window_on_screen(app, borders);
    fit_renderer_to_window(app);
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_NONE);
    watch_display_refresh(app);
    app.sight.presents.paced_by_compositor = driver != nullptr && SDL_strcmp(driver, "wayland") == 0 ? 1 : 0;
    open_x11_window_watch(app.sight.x11, app.window);
    return true;
}

// Where SDL's record of the window holds an output it has freed, a new window takes the old
// one's place: the game, its board, its pause and the keyboard's layout stay; what belonged to
// the old window starts again as at start-up.
static bool make_window_anew(App& app, WindowBorders& borders, const char* const driver) {
    close_x11_window_watch(app.sight.x11);
    // The renderer frees its textures, the frame target among them.
    SDL_DestroyRenderer(app.renderer);
    SDL_DestroyWindow(app.window);
    app.renderer = nullptr;
    const double desktop_scale = app.size.desktop_scale;
    app.size = {};
    app.size.desktop_scale = desktop_scale;
    app.sight = {};
    app.frame = {};
    app.window_holds_freed_output = 0;
    borders = WindowBorders{};
    return open_window(app, borders, driver);
}

int run() {
    reopen_closed_standard_streams();
    ignore_broken_pipes();
    use_utf8_ctype();
    keep_x_key_text_latin1();
    ask_for_native_pixel_density();
    if (!steer_past_unreachable_wayland()) return 1;
    catch_lost_x11_display();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        report_init_failure();
        return 1;
    }
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (refuse_window_less_fallback(driver)) return 1;
    if (driver != nullptr) fprintf(stderr, "Vorlune: video driver = %s\n", driver);

    App app = {};
    // Wayland scales the window itself; on X11 the desktop's scale is the program's to apply.
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) app.size.desktop_scale = read_x11_desktop_scale();
    game_init(app.game, START_SIZE);
    compute_layout(app);
    read_keymap(app);

    WindowBorders borders = {};
    if (!open_window(app, borders, driver)) {
        SDL_Quit();
        return 1;
    }

    uint32_t anchor = SDL_GetTicks();
    render_frame(app);
    while (!app.quit) {
        run_pass(app, anchor, borders);
        if (app.window_holds_freed_output && !app.quit && SDL_GetNumVideoDisplays() > 0 &&
            !make_window_anew(app, borders, driver)) {
            SDL_Quit();
            return 1;
        }
    }
    const bool lost = wayland_display_lost(app.window);
    if (lost) say_display_lost();

    close_x11_window_watch(app.sight.x11);
    // The renderer frees its textures, the frame target among them.
    SDL_DestroyRenderer(app.renderer);
    SDL_DestroyWindow(app.window);
    SDL_Quit();
    return lost ? DISPLAY_LOST_STATUS : 0;
}
