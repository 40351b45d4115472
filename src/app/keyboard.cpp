// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>

#include "app/app.h"
#include "app/keyboard.h"
#include "app/layout.h"
#include "game/game.h"

struct KeyBinding {
    SDL_Keycode key;
    void (*act)(App& app);
};

static void drop(App& app) { hard_drop(app.game); }
static void quit(App& app) { app.quit = 1; }
static void rotate(App& app) { rotate_piece(app.game); }
static void colorblind(App& app) { toggle_colorblind(app.game); }
static void vector_lock(App& app) { toggle_vector_lock(app.game); }
static void help(App& app) { show_help(app.game); }
static void restart(App& app) { game_restart(app.game); }
static void halt(App& app) { toggle_halt(app.game); }

static void resize_to(App& app, int32_t size) {
    game_init(app.game, size);
    apply_layout(app);
}
// The three boards the size keys offer.
constexpr int32_t SMALL_BOARD = 32;
constexpr int32_t MEDIUM_BOARD = 48;
constexpr int32_t LARGE_BOARD = 64;
static void board_32(App& app) { resize_to(app, SMALL_BOARD); }
static void board_48(App& app) { resize_to(app, MEDIUM_BOARD); }
static void board_64(App& app) { resize_to(app, LARGE_BOARD); }

// The held state is set before the move, whether or not the move is refused, and
// the repeat clock is read after it: the first repeat waits a full period.
static void press_strafe(App& app, uint8_t& held, void (*strafe)(GameState& g)) {
    held = 1;
    strafe(app.game);
    app.last_repeat_ms = SDL_GetTicks();
}
static void press_strafe_left(App& app) { press_strafe(app, app.strafe_left_held, strafe_left); }
static void press_strafe_right(App& app) { press_strafe(app, app.strafe_right_held, strafe_right); }

// An arrow sets only its own axis; the later of two opposite arrows wins.
static void press_arrow(App& app, int32_t drow, int32_t dcol) {
    if (drow != 0) app.hold_drow = drow;
    if (dcol != 0) app.hold_dcol = dcol;
    move_screen(app.game, drow, dcol);
    app.last_repeat_ms = SDL_GetTicks();
}
static void press_right(App& app) { press_arrow(app, 0, 1); }
static void press_left(App& app) { press_arrow(app, 0, -1); }
static void press_down(App& app) { press_arrow(app, 1, 0); }
static void press_up(App& app) { press_arrow(app, -1, 0); }

static constexpr KeyBinding KeyPresses[] = {
    {SDLK_RETURN, drop},
    {SDLK_KP_ENTER, drop},
    {SDLK_ESCAPE, quit},
    {SDLK_q, quit},
    {SDLK_SPACE, rotate},
    {SDLK_r, rotate},
    {SDLK_z, rotate},
    {SDLK_1, board_32},
    {SDLK_2, board_48},
    {SDLK_3, board_64},
    {SDLK_a, press_strafe_left},
    {SDLK_d, press_strafe_right},
    {SDLK_c, colorblind},
    {SDLK_f, vector_lock},
    {SDLK_h, help},
    {SDLK_F1, help},
    {SDLK_n, restart},
    {SDLK_p, halt},
    {SDLK_RIGHT, press_right},
    {SDLK_LEFT, press_left},
    {SDLK_DOWN, press_down},
    {SDLK_UP, press_up},
};

static void release_strafe_left(App& app) { app.strafe_left_held = 0; }
static void release_strafe_right(App& app) { app.strafe_right_held = 0; }
// A release clears an axis only if it still points the released arrow's way:
// after Right then Left, letting go of Right keeps Left held.
static void release_right(App& app) { app.hold_dcol = std::min(app.hold_dcol, 0); }
static void release_left(App& app) { app.hold_dcol = std::max(app.hold_dcol, 0); }
static void release_down(App& app) { app.hold_drow = std::min(app.hold_drow, 0); }
static void release_up(App& app) { app.hold_drow = std::max(app.hold_drow, 0); }

static constexpr KeyBinding KeyReleases[] = {
    {SDLK_a, release_strafe_left},
    {SDLK_d, release_strafe_right},
    {SDLK_RIGHT, release_right},
    {SDLK_LEFT, release_left},
    {SDLK_DOWN, release_down},
    {SDLK_UP, release_up},
};

// While the help is up a press only closes it, whatever the key, a lone
// modifier included.
void on_key_down(App& app, SDL_Keycode key) {
    if (app.game.help_shown) {
        dismiss_help(app.game);
        return;
    }
    for (const KeyBinding& binding : KeyPresses) {
        if (binding.key != key) continue;
        binding.act(app);
        return;
    }
}

// Releases are honoured with the help up, so no key stays held behind it.
void on_key_up(App& app, SDL_Keycode key) {
    for (const KeyBinding& binding : KeyReleases) {
        if (binding.key != key) continue;
        binding.act(app);
        return;
    }
}

static bool latin_letter(SDL_Keycode key) { return key >= SDLK_a && key <= SDLK_z; }
static bool letter_key(SDL_Scancode scancode) { return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z; }

// SDL 2 gives a letter key the character the layout prints there (й, α, ש), which no binding
// matches; SDL 3 gives such a layout's letter keys the US letters, as its players expect. A key
// that gives a Latin letter keeps it even so: it comes from a Latin layout whose keymap change
// the App has not taken yet.
SDL_Keycode bound_key(SDL_Keycode key, SDL_Scancode scancode, uint8_t non_latin_layout) {
    if (!non_latin_layout || !letter_key(scancode) || latin_letter(key)) return key;
    return SDLK_a + (scancode - SDL_SCANCODE_A);
}

// One Latin letter is enough: a Latin layout may have letters of its own on some letter keys (ŝ,
// ı), which stay unbound, and a Greek or Hebrew one has ';' or '/' on some.
bool latin_layout(const SDL_Keycode (&letters)[LETTER_KEYS]) {
    return std::any_of(letters, letters + LETTER_KEYS, latin_letter);
}

// SDL reads a key event's code from the same keymap at the time of the event, and queues the
// change of that keymap ahead of the keys that follow it: taken in the queue's order, the
// layout read here is the one the next keys came from, whenever SDL read it.
void read_keymap(App& app) {
    SDL_Keycode letters[LETTER_KEYS];
    for (int32_t i = 0; i < LETTER_KEYS; ++i)
        letters[i] = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
    app.letters.non_latin_layout = latin_layout(letters) ? 0 : 1;
}

void on_key_down(App& app, const SDL_Keysym& keysym) {
    const SDL_Keycode key = bound_key(keysym.sym, keysym.scancode, app.letters.non_latin_layout);
    if (letter_key(keysym.scancode)) app.letters.presses[keysym.scancode - SDL_SCANCODE_A] = key;
    on_key_down(app, key);
}

void on_key_up(App& app, const SDL_Keysym& keysym) {
    SDL_Keycode key = bound_key(keysym.sym, keysym.scancode, app.letters.non_latin_layout);
    if (letter_key(keysym.scancode)) {
        SDL_Keycode& pressed = app.letters.presses[keysym.scancode - SDL_SCANCODE_A];
        if (pressed != SDLK_UNKNOWN) key = pressed;
        pressed = SDLK_UNKNOWN;
    }
    on_key_up(app, key);
}
