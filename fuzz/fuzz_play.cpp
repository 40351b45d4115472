// SPDX-License-Identifier: MIT
// libFuzzer driver: decodes its input into game operations and raw key events on an App
// without a window, driven by a synthetic clock, and checks the model after every one.
#include <cstdint>
#include <cstdlib>

#include <SDL.h>

#include "app/app.h"
#include "app/keyboard.h"
#include "app/layout.h"
#include "fuzz/play_checks.h"
#include "game/game.h"
#include "render/render.h"

// The keyboard reads SDL's clock for its repeat timing; this binary owns that clock, so an
// input replays exactly and the clock can jump and wrap at will.
static uint32_t synthetic_ms = 0;

extern "C" Uint32 SDL_GetTicks(void) { return synthetic_ms; }

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at;
};

bool input_left(const Input& in) { return in.at < in.size; }

uint8_t take_byte(Input& in) { return in.at < in.size ? in.data[in.at++] : 0; }

uint32_t take_u32(Input& in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | take_byte(in);
    return v;
}

// Every bound key, a few that are not, and a lone modifier; other codes come raw.
constexpr SDL_Keycode KNOWN_KEYS[] = {
    SDLK_RETURN, SDLK_KP_ENTER, SDLK_ESCAPE, SDLK_q,  SDLK_SPACE, SDLK_r,      SDLK_z,    SDLK_1, SDLK_2,
    SDLK_3,      SDLK_a,        SDLK_d,      SDLK_c,  SDLK_f,     SDLK_h,      SDLK_F1,   SDLK_n, SDLK_p,
    SDLK_RIGHT,  SDLK_LEFT,     SDLK_DOWN,   SDLK_UP, SDLK_TAB,   SDLK_LSHIFT, SDLK_KP_1, SDLK_0,
};
constexpr uint8_t KNOWN_KEY_COUNT = sizeof(KNOWN_KEYS) / sizeof(KNOWN_KEYS[0]);

SDL_Keycode take_key(Input& in) {
    const uint8_t pick = take_byte(in);
    if (pick < KNOWN_KEY_COUNT * 8) return KNOWN_KEYS[pick % KNOWN_KEY_COUNT];
    return static_cast<SDL_Keycode>(take_u32(in));
}

int32_t take_step(Input& in) { return static_cast<int32_t>(take_byte(in) % 3) - 1; }

enum FuzzOp : uint8_t {
    OP_TICKS,
    OP_STRAFE_LEFT,
    OP_STRAFE_RIGHT,
    OP_MOVE_SCREEN,
    OP_ROTATE,
    OP_HARD_DROP,
    OP_TOGGLE_HALT,
    OP_TOGGLE_COLORBLIND,
    OP_TOGGLE_VECTOR_LOCK,
    OP_SHOW_HELP,
    OP_DISMISS_HELP,
    OP_RESTART,
    OP_INIT,
    OP_KEY_DOWN,
    OP_KEY_UP,
    OP_REPEAT_HELD_KEYS,
    OP_CLOCK_STEP,
    OP_CLOCK_JUMP,
    OP_DUE_TICKS,
    OP_FRAME,
    OP_COUNT,
};

const char* const OP_NAMES[OP_COUNT] = {
    "game_tick",        "strafe_left",  "strafe_right",      "move_screen",        "rotate_piece",
    "hard_drop",        "toggle_halt",  "toggle_colorblind", "toggle_vector_lock", "show_help",
    "dismiss_help",     "game_restart", "game_init",         "on_key_down",        "on_key_up",
    "repeat_held_keys", "clock step",   "clock jump",        "run_due_ticks",      "render_frame",
};

StepKind key_down_kind(const GameState& g, SDL_Keycode key) {
    if (g.help_shown) return STEP_PLAY;
    if (key == SDLK_n) return STEP_RESTART;
    if (key == SDLK_1 || key == SDLK_2 || key == SDLK_3) return STEP_INIT;
    return STEP_PLAY;
}

constexpr int32_t MOST_FRAMES_PER_INPUT = 2;

// Rebuilt for every input.
App app;
App before;

// Frames go to a surface of a few pixels: the renderer clips nearly every call, so a
// frame costs little more than the drawing code's own walk over the state.
SDL_Renderer* frame_renderer() {
    static SDL_Surface* const surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* const renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) fail("start", SDL_GetError());
    return renderer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size, 0};
    synthetic_ms = take_u32(in);
    uint32_t anchor = synthetic_ms;
    int32_t frames_left = MOST_FRAMES_PER_INPUT;
    app = App{};
    game_init(app.game, 32);
    // Seeding happens once per process; from here on the draws depend on the input alone.
    srand(take_u32(in));
    game_init(app.game, 32);
    compute_layout(app);
    app.renderer = frame_renderer();
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_NONE);
    check_after(app, app, STEP_INIT, "start");

    while (input_left(in)) {
        const uint8_t op = take_byte(in) % OP_COUNT;
        before = app;
        StepKind kind = STEP_PLAY;
        GameState& g = app.game;
        switch (op) {
        case OP_TICKS: {
            const int32_t count = take_byte(in) % 32 + 1;
            for (int32_t i = 0; i < count; ++i) {
                before = app;
                game_tick(g);
                check_after(app, before, STEP_PLAY, OP_NAMES[op]);
            }
            continue;
        }
        case OP_STRAFE_LEFT: strafe_left(g); break;
        case OP_STRAFE_RIGHT: strafe_right(g); break;
        case OP_MOVE_SCREEN: {
            const int32_t drow = take_step(in);
            move_screen(g, drow, take_step(in));
            break;
        }
        case OP_ROTATE: rotate_piece(g); break;
        case OP_HARD_DROP: hard_drop(g); break;
        case OP_TOGGLE_HALT: toggle_halt(g); break;
        case OP_TOGGLE_COLORBLIND: toggle_colorblind(g); break;
        case OP_TOGGLE_VECTOR_LOCK: toggle_vector_lock(g); break;
        case OP_SHOW_HELP: show_help(g); break;
        case OP_DISMISS_HELP: dismiss_help(g); break;
        case OP_RESTART:
            game_restart(g);
            kind = STEP_RESTART;
            break;
        case OP_INIT:
            // Any size at all, as a caller might pass; the layout follows as the size keys do.
            game_init(g, static_cast<int32_t>(take_u32(in)));
            apply_layout(app);
            kind = STEP_INIT;
            break;
        case OP_KEY_DOWN: {
            const SDL_Keycode key = take_key(in);
            kind = key_down_kind(g, key);
            on_key_down(app, key);
            break;
        }
        case OP_KEY_UP: {
            on_key_up(app, take_key(in));
            // A release only lets go of a held key; the game never hears of it.
            check_release(app, before);
            break;
        }
        case OP_REPEAT_HELD_KEYS: repeat_held_keys(app, synthetic_ms); break;
        case OP_CLOCK_STEP: synthetic_ms += take_byte(in); break;
        case OP_CLOCK_JUMP: synthetic_ms += take_u32(in); break;
        case OP_DUE_TICKS: {
            const int32_t ran = run_due_ticks(app, synthetic_ms, anchor);
            if (ran < 0 || ran > MAX_TICKS_PER_FRAME) fail(OP_NAMES[op], "ran more than four ticks in a pass");
            // Whatever the jump, the anchor ends less than one tick behind now and never ahead of it.
            if (synthetic_ms - anchor >= TICK_MS) fail(OP_NAMES[op], "a whole tick left due after the pass");
            break;
        }
        case OP_FRAME:
            // A frame costs as much as thousands of other operations: a few per input suffice.
            if (frames_left == 0) continue;
            frames_left -= 1;
            render_frame(app);
            check_frame(app, before);
            continue;
        default: break;
        }
        check_after(app, before, kind, OP_NAMES[op]);
    }
    return 0;
}
