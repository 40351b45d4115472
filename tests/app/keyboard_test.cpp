// SPDX-License-Identifier: MIT
#include <cstring>

#include <gtest/gtest.h>

#include "app/playing_app.h"

namespace {

// Each check receives the state from before the press as well as after it, so a row can state a
// change relative to the start instead of repeating absolute positions.
struct PressCase {
    const char* name;
    SDL_Keycode key;
    void (*check)(const App& before, const App& after);
};

// A drop locks the piece, which adds its four cells to the board and raises the threat by one.
// From the threat of 7 that the test sets up, 8 is expected.
void expect_dropped(const App& before, const App& after) {
    EXPECT_EQ(after.game.threat, before.game.threat + 1);
    EXPECT_EQ(occupied_cells(after.game), occupied_cells(before.game) + 4);
}

void expect_quit(const App&, const App& after) { EXPECT_EQ(after.quit, 1); }

// All three rotate keys share this check, so they must all reach the same rotation, 1, from the
// same start.
void expect_rotated(const App&, const App& after) { EXPECT_EQ(after.game.piece_rot, 1); }

// The window size is passed in because it does not grow steadily with the board: 48 cells give a
// width of 744, but 64 cells give only 728.
void expect_new_game(const App& after, int32_t size, int32_t window_w, int32_t window_h) {
    EXPECT_EQ(after.game.size, size);
    EXPECT_EQ(after.game.threat, 0);
    EXPECT_EQ(occupied_cells(after.game), 0);
    EXPECT_EQ(after.window_w, window_w);
    EXPECT_EQ(after.window_h, window_h);
}

const PressCase PressCases[] = {
    {"Return drops", SDLK_RETURN, expect_dropped},
    {"keypad Enter drops", SDLK_KP_ENTER, expect_dropped},
    {"Escape quits", SDLK_ESCAPE, expect_quit},
    {"Q quits", SDLK_q, expect_quit},
    {"Space rotates", SDLK_SPACE, expect_rotated},
    {"R rotates", SDLK_r, expect_rotated},
    {"Z rotates", SDLK_z, expect_rotated},
    {"1 starts a 32 board, even the one in play",
     SDLK_1,
     [](const App&, const App& a) { expect_new_game(a, 32, 664, 764); }},
    {"2 starts a 48 board", SDLK_2, [](const App&, const App& a) { expect_new_game(a, 48, 744, 844); }},
    {"3 starts a 64 board", SDLK_3, [](const App&, const App& a) { expect_new_game(a, 64, 728, 828); }},
    {"N restarts on the same board",
     SDLK_n,
     [](const App& b, const App& a) {
         // The board in play is already 32, so N must keep that size while it clears the threat
         // and the cells. The palette is compared with the earlier state because a restart has to
         // leave that setting alone.
         EXPECT_EQ(a.game.size, 32);
         EXPECT_EQ(a.game.threat, 0);
         EXPECT_EQ(occupied_cells(a.game), 0);
         EXPECT_EQ(a.game.colorblind, b.game.colorblind);
     }},
    {"A strafes left and holds",
     SDLK_a,
     [](const App& b, const App& a) {
         // A strafe shows in two places: the immediate step of one column and the held flag that
         // later repeat passes read. The opposite flag is checked so that a mix-up of the two keys
         // is caught.
         EXPECT_EQ(a.game.piece_col, b.game.piece_col - 1);
         EXPECT_EQ(a.strafe_left_held, 1);
         EXPECT_EQ(a.strafe_right_held, 0);
     }},
    {"D strafes right and holds",
     SDLK_d,
     [](const App& b, const App& a) {
         EXPECT_EQ(a.game.piece_col, b.game.piece_col + 1);
         EXPECT_EQ(a.strafe_right_held, 1);
         EXPECT_EQ(a.strafe_left_held, 0);
     }},
    {"Right moves right and holds",
     SDLK_RIGHT,
     [](const App& b, const App& a) {
         EXPECT_EQ(a.game.piece_col, b.game.piece_col + 1);
         EXPECT_EQ(a.hold_dcol, 1);
         // The arrows keep one signed value per axis, so a horizontal press must leave the row
         // value at 0.
         EXPECT_EQ(a.hold_drow, 0);
     }},
    {"Left moves left and holds",
     SDLK_LEFT,
     [](const App& b, const App& a) {
         EXPECT_EQ(a.game.piece_col, b.game.piece_col - 1);
         EXPECT_EQ(a.hold_dcol, -1);
     }},
    {"Down along the vector soft-drops and holds",
     SDLK_DOWN,
     [](const App& b, const App& a) {
         EXPECT_EQ(a.game.piece_row, b.game.piece_row + 1);
         // A soft drop also refills the countdown, so the next automatic fall comes a whole
         // interval after it.
         EXPECT_EQ(a.game.fall_countdown, a.game.fall_interval);
         EXPECT_EQ(a.hold_drow, 1);
         EXPECT_EQ(a.hold_dcol, 0);
     }},
    {"Up against the vector holds but does not move",
     SDLK_UP,
     [](const App& b, const App& a) {
         // Holding does not depend on the move succeeding. The refused Up is still recorded as -1,
         // and a release of Up is what clears it.
         EXPECT_EQ(a.game.piece_row, b.game.piece_row);
         EXPECT_EQ(a.game.piece_col, b.game.piece_col);
         EXPECT_EQ(a.hold_drow, -1);
     }},
    {"C toggles the colour-blind palette", SDLK_c, [](const App&, const App& a) { EXPECT_EQ(a.game.colorblind, 1); }},
    {"F toggles the vector lock", SDLK_f, [](const App&, const App& a) { EXPECT_EQ(a.game.vector_locked, 1); }},
    {"H shows the help", SDLK_h, [](const App&, const App& a) { EXPECT_EQ(a.game.help_shown, 1); }},
    {"F1 shows the help", SDLK_F1, [](const App&, const App& a) { EXPECT_EQ(a.game.help_shown, 1); }},
    {"P halts", SDLK_p, [](const App&, const App& a) { EXPECT_EQ(a.game.phase, PHASE_HALT); }},
};

TEST(KeyPress, EachBindingDoesItsAction) {
    for (const PressCase& c : PressCases) {
        SCOPED_TRACE(c.name);
        App before;
        App after;
        start_playing(before);
        // Something for a new game to clear.
        before.game.cells[0] = 1;
        before.game.threat = 7;
        // The whole App is copied as raw bytes, which works only as long as App stays trivially
        // copyable. Both copies then start out identical and only `after` sees the key.
        memcpy(&after, &before, sizeof after);
        on_key_down(after, c.key);
        c.check(before, after);
    }
}

// Each press replaces a stale stamp with the clock read during the press. A move takes
// far less than a millisecond, so this cannot tell a read before the move from one after it.
TEST(KeyPress, RepeatingKeysStampTheRepeatClockWithThePressTime) {
    const SDL_Keycode keys[] = {SDLK_a, SDLK_d, SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN};
    for (const SDL_Keycode key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        App app;
        start_playing(app);
        const uint32_t earliest = SDL_GetTicks();
        // Outside the window below even while the clock still reads 0, as it does in a fresh process.
        const uint32_t stale = earliest - 1000;
        // When the clock reads 0, the stale stamp wraps to 4294966296, which still counts as 1000
        // ms ago in unsigned arithmetic.
        app.last_repeat_ms = stale;
        on_key_down(app, key);
        const uint32_t latest = SDL_GetTicks();
        // One unsigned comparison checks both ends. With earliest 5000 and latest 5001, a stamp of
        // 5001 gives 1 <= 1 and passes, while the stale 4000 wraps to 4294966296 and fails.
        EXPECT_LE(app.last_repeat_ms - earliest, latest - earliest)
            << "stamp " << app.last_repeat_ms << " outside the press, " << earliest << " to " << latest
            << " (stale stamp " << stale << ")";
    }
}

// Keys outside the table, a modifier alone among them, leave every byte as it was.
TEST(KeyPress, UnboundKeysDoNothingOnPressOrRelease) {
    const SDL_Keycode keys[] = {SDLK_TAB, SDLK_KP_1, SDLK_LSHIFT, SDLK_x, SDLK_F2};
    for (const SDL_Keycode key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        App before;
        App after;
        start_playing(before);
        // Held state is set up front so that a key which wrongly clears it shows up. With these
        // fields at 0, such a clear would go unnoticed.
        before.hold_dcol = 1;
        before.strafe_left_held = 1;
        memcpy(&after, &before, sizeof after);
        on_key_down(after, key);
        on_key_up(after, key);
        // memcmp also compares padding bytes, whose values are not defined by the fields. It can
        // be used here because memcpy made the padding equal beforehand.
        EXPECT_EQ(memcmp(&before, &after, sizeof after), 0);
    }
}

// While the help is up a press only closes it: no quit, no new board, no held state.
TEST(KeyPress, WithHelpShownAnyPressOnlyDismissesIt) {
    // The list mixes keys with visible actions, such as quitting or starting a board, with unbound
    // ones and lone modifiers, because those close the help too. H and F1 must close it without
    // opening it again.
    const SDL_Keycode keys[] = {SDLK_ESCAPE,
                                SDLK_q,
                                SDLK_1,
                                SDLK_3,
                                SDLK_a,
                                SDLK_RIGHT,
                                SDLK_RETURN,
                                SDLK_h,
                                SDLK_F1,
                                SDLK_p,
                                SDLK_n,
                                SDLK_LSHIFT,
                                SDLK_RSHIFT,
                                SDLK_TAB};
    for (const SDL_Keycode key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        App before;
        App after;
        start_playing(before);
        show_help(before.game);
        memcpy(&after, &before, sizeof after);
        on_key_down(after, key);
        // Clearing this one flag turns `before` into the expected result, so the byte comparison
        // fails if the press changed anything else.
        before.game.help_shown = 0;
        EXPECT_EQ(memcmp(&before, &after, sizeof after), 0);
    }
}

TEST(KeyPress, ModifiersDoNotChangeWhatAKeyDoes) {
    App app;
    start_playing(app);
    const int32_t col = app.game.piece_col;
    // Shift is never released here, so A arrives while the modifier is still down.
    on_key_down(app, SDLK_LSHIFT);
    on_key_down(app, SDLK_a);
    EXPECT_EQ(app.game.piece_col, col - 1);
    EXPECT_EQ(app.strafe_left_held, 1);
}

TEST(KeyPress, SizeAndNewGameKeysActInEveryPhase) {
    const uint32_t phases[] = {PHASE_HALT, PHASE_OVERFLOW, PHASE_PURGE, PHASE_SETTLE};
    for (const uint32_t phase : phases) {
        SCOPED_TRACE(phase);
        App app;
        start_playing(app);
        app.game.cells[0] = 1;
        app.game.phase = phase;
        on_key_down(app, SDLK_n);
        EXPECT_EQ(app.game.phase, PHASE_ACTIVE);
        EXPECT_EQ(occupied_cells(app.game), 0);

        // The N press above has already set the phase back to active, so it must be forced again
        // before the size key is tried.
        app.game.phase = phase;
        on_key_down(app, SDLK_2);
        EXPECT_EQ(app.game.phase, PHASE_ACTIVE);
        EXPECT_EQ(app.game.size, 48);
    }
}

// A new game or a size change leaves the held keys held.
TEST(KeyPress, NewGamesKeepTheHeldState) {
    const SDL_Keycode keys[] = {SDLK_n, SDLK_1, SDLK_2, SDLK_3};
    for (const SDL_Keycode key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        App app;
        start_playing(app);
        on_key_down(app, SDLK_a);
        on_key_down(app, SDLK_DOWN);
        // Taken after the last repeating key. N and the digits do not repeat, so they must neither
        // restart the wait nor clear what is held.
        const uint32_t stamp = app.last_repeat_ms;
        on_key_down(app, key);
        EXPECT_EQ(app.strafe_left_held, 1);
        EXPECT_EQ(app.hold_drow, 1);
        EXPECT_EQ(app.last_repeat_ms, stamp);
    }
}

struct KeyEvent {
    bool down;
    SDL_Keycode key;
};

struct HoldCase {
    const char* name;
    // Rows with fewer than four events leave the remaining slots zero-filled, and such a slot
    // would read as the release of key 0. event_count therefore has to match the number of events
    // written in the row.
    KeyEvent events[4];
    int32_t event_count;
    uint8_t strafe_left_held;
    uint8_t strafe_right_held;
    int32_t hold_drow;
    int32_t hold_dcol;
};

// Each arrow case comes with its mirror image and with the same on the other axis, so a
// release that tests the wrong sign or clears the wrong axis shows in one of them.
const HoldCase HoldCases[] = {
    {"the later of two opposite arrows wins", {{true, SDLK_RIGHT}, {true, SDLK_LEFT}}, 2, 0, 0, 0, -1},
    {"the later of two opposite arrows wins, Right last", {{true, SDLK_LEFT}, {true, SDLK_RIGHT}}, 2, 0, 0, 0, 1},
    {"the later of two opposite arrows wins, Down last", {{true, SDLK_UP}, {true, SDLK_DOWN}}, 2, 0, 0, 1, 0},
    {"the later of two opposite arrows wins, Up last", {{true, SDLK_DOWN}, {true, SDLK_UP}}, 2, 0, 0, -1, 0},

    {"releasing the overridden arrow keeps the later one",
     {{true, SDLK_RIGHT}, {true, SDLK_LEFT}, {false, SDLK_RIGHT}},
     3,
     0,
     0,
     0,
     -1},
    {"releasing the overridden Left keeps Right",
     {{true, SDLK_LEFT}, {true, SDLK_RIGHT}, {false, SDLK_LEFT}},
     3,
     0,
     0,
     0,
     1},
    {"the vertical pair behaves the same", {{true, SDLK_UP}, {true, SDLK_DOWN}, {false, SDLK_UP}}, 3, 0, 0, 1, 0},
    {"releasing the overridden Down keeps Up",
     {{true, SDLK_DOWN}, {true, SDLK_UP}, {false, SDLK_DOWN}},
     3,
     0,
     0,
     -1,
     0},

    {"releasing the later arrow clears the axis though the first is still down",
     {{true, SDLK_RIGHT}, {true, SDLK_LEFT}, {false, SDLK_LEFT}},
     3,
     0,
     0,
     0,
     0},
    {"releasing a later Right clears the axis though Left is still down",
     {{true, SDLK_LEFT}, {true, SDLK_RIGHT}, {false, SDLK_RIGHT}},
     3,
     0,
     0,
     0,
     0},
    {"releasing a later Down clears the axis though Up is still down",
     {{true, SDLK_UP}, {true, SDLK_DOWN}, {false, SDLK_DOWN}},
     3,
     0,
     0,
     0,
     0},
    {"releasing a later Up clears the axis though Down is still down",
     {{true, SDLK_DOWN}, {true, SDLK_UP}, {false, SDLK_UP}},
     3,
     0,
     0,
     0,
     0},

    {"releasing both clears the axis",
     {{true, SDLK_RIGHT}, {true, SDLK_LEFT}, {false, SDLK_RIGHT}, {false, SDLK_LEFT}},
     4,
     0,
     0,
     0,
     0},
    {"an arrow sets only its own axis", {{true, SDLK_DOWN}, {true, SDLK_RIGHT}}, 2, 0, 0, 1, 1},
    {"releasing one axis leaves the other", {{true, SDLK_DOWN}, {true, SDLK_LEFT}, {false, SDLK_DOWN}}, 3, 0, 0, 0, -1},
    {"releasing Up leaves Right", {{true, SDLK_UP}, {true, SDLK_RIGHT}, {false, SDLK_UP}}, 3, 0, 0, 0, 1},
    {"releasing Left leaves Up", {{true, SDLK_LEFT}, {true, SDLK_UP}, {false, SDLK_LEFT}}, 3, 0, 0, -1, 0},
    {"releasing Right leaves Down", {{true, SDLK_RIGHT}, {true, SDLK_DOWN}, {false, SDLK_RIGHT}}, 3, 0, 0, 1, 0},

    {"both strafes can be held", {{true, SDLK_a}, {true, SDLK_d}}, 2, 1, 1, 0, 0},
    {"each strafe releases alone", {{true, SDLK_a}, {true, SDLK_d}, {false, SDLK_a}}, 3, 0, 1, 0, 0},
    {"D releases alone too", {{true, SDLK_a}, {true, SDLK_d}, {false, SDLK_d}}, 3, 1, 0, 0, 0},
    {"a release without a press changes nothing", {{false, SDLK_LEFT}, {false, SDLK_d}}, 2, 0, 0, 0, 0},
};

// Arrows overwrite one value per axis, and a release clears it only if it still belongs to that
// arrow. Right sets 1, Left makes it -1, and letting go of Right finds -1 and leaves it. Letting
// go of Left gives 0, since the Right still down is not remembered. The strafes have a flag each,
// so both can be held at once.
TEST(HeldKeys, PressesAndReleasesTrackTheHeldState) {
    for (const HoldCase& c : HoldCases) {
        SCOPED_TRACE(c.name);
        App app;
        start_playing(app);
        for (int32_t i = 0; i < c.event_count; ++i) {
            if (c.events[i].down) {
                on_key_down(app, c.events[i].key);
            } else {
                on_key_up(app, c.events[i].key);
            }
        }
        EXPECT_EQ(app.strafe_left_held, c.strafe_left_held);
        EXPECT_EQ(app.strafe_right_held, c.strafe_right_held);
        EXPECT_EQ(app.hold_drow, c.hold_drow);
        EXPECT_EQ(app.hold_dcol, c.hold_dcol);
    }
}

TEST(HeldKeys, ReleasesWorkWhileTheHelpIsShown) {
    App app;
    start_playing(app);
    on_key_down(app, SDLK_RIGHT);
    on_key_down(app, SDLK_a);
    // The help is opened directly, after the presses. Key presses are swallowed while it is up,
    // but releases must still get through, or a key let go meanwhile would go on repeating once
    // the help closes.
    show_help(app.game);
    on_key_up(app, SDLK_RIGHT);
    on_key_up(app, SDLK_a);
    EXPECT_EQ(app.hold_dcol, 0);
    EXPECT_EQ(app.strafe_left_held, 0);
    // Unlike a press, a release does not dismiss the help.
    EXPECT_EQ(app.game.help_shown, 1);
}

TEST(HeldKeys, AMovePressedWhilePausedIsRefusedButHeld) {
    App app;
    start_playing(app);
    toggle_halt(app.game);
    const int32_t col = app.game.piece_col;
    on_key_down(app, SDLK_RIGHT);
    EXPECT_EQ(app.game.piece_col, col);
    // The direction is kept even though the halted game refused the step, which lets the piece
    // start moving after the halt without a new press.
    EXPECT_EQ(app.hold_dcol, 1);
}

}  // namespace

namespace {

// A layout's letter keys, A to Z by their US places, as it prints them.
struct LetterLayout {
    const char* name;
    const char* letters;  // UTF-8, one character a key
    // The answer expected from latin_layout. One row shows that a single Latin letter among
    // otherwise Cyrillic ones is enough for true.
    bool latin;
};

// The position in the string is the key and the character is its label. The AZERTY row starts with
// q because the key where US has A prints q there, and its thirteenth character is the comma on
// the US M key.
const LetterLayout LetterLayouts[] = {
    {"us", "abcdefghijklmnopqrstuvwxyz", true},
    {"fr (AZERTY): A and Q, Z and W swapped, ',' where US has M", "qbcdefghijkl,noparstuvzxyw", true},
    {"de (QWERTZ)", "abcdefghijklmnopqrstuvwxzy", true},
    {"us dvorak", "axje.uidchtnmbrl'poygk,qf;", true},
    {"tr: its own dotless i where US has I", "abcdefghıjklmnopqrstuvwxyz", true},
    {"epo: its own letters where US has Q, W, X and Y", "abcdefghijklmnopŝrstuvĝĉŭz", true},
    {"a layout with a single Latin letter is Latin", "фисвуапршолдьтщзйкыегмцчnя", true},
    {"ru", "фисвуапршолдьтщзйкыегмцчня", false},
    {"ua", "фисвуапршолдьтщзйкіегмцчня", false},
    {"gr: ';' where US has Q", "αβψδεφγηιξκλμνοπ;ρστθωςχυζ", false},
    {"il: '/' and an apostrophe where US has Q and W", "שנבגקכעיןחלךצמםפ/רדאוה'סטז", false},
    {"ara", "شﻻؤيثبلاهتنمةىخحضقسفعرصءغئ", false},
    {"th", "ฟิแกำดเ้ร่าสทืนยๆพหะีอไปัผ", false},
};

// Enough UTF-8 for the letters above: up to three bytes a character.
int32_t decode(const char*& at) {
    // Each call moves the caller's pointer on by one byte. The cast through unsigned char matters
    // where char is signed: bytes from 0x80 up would be negative and pass the test for a one-byte
    // character.
    const auto byte = [&] { return static_cast<int32_t>(static_cast<unsigned char>(*at++)); };
    const int32_t first = byte();
    if (first < 0x80) return first;
    // The lead byte of a two-byte character carries five bits and the next byte six. For ф, the
    // bytes D1 84 give 0x11 << 6 | 0x04 = 0x444.
    if (first < 0xE0) return (first & 0x1F) << 6 | (byte() & 0x3F);
    // Read in a statement of its own because C++ does not fix the order in which the operands of |
    // are evaluated. Two byte() calls in one expression could swap the second and third bytes.
    const int32_t second = byte() & 0x3F;
    return (first & 0x0F) << 12 | second << 6 | (byte() & 0x3F);
}

// On a Latin layout every letter key keeps its own code, bound or not; on any other each takes
// its US letter, whatever its own code is, a ';' or a '/' included.
TEST(KeyBinding, LetterKeysGoByTheirLabelOnLatinLayoutsAndByTheirUsPlaceOnOthers) {
    for (const LetterLayout& layout : LetterLayouts) {
        SCOPED_TRACE(layout.name);
        SDL_Keycode letters[LETTER_KEYS];
        const char* at = layout.letters;
        for (SDL_Keycode& letter : letters) letter = decode(at);
        // decode leaves `at` behind the last character it read, so a row with a character too many
        // is caught here. ASSERT leaves the whole test, so the layouts after a miscounted row are
        // not tried.
        ASSERT_EQ(*at, '\0') << "not one character a letter key";
        EXPECT_EQ(latin_layout(letters), layout.latin);
        for (int32_t i = 0; i < LETTER_KEYS; ++i) {
            // SDL numbers both the scancodes and the key codes of A to Z consecutively, so one
            // index serves both. In the Greek row index 16 is ';' on the scancode of Q, and SDLK_a
            // + 16 makes it SDLK_q.
            const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
            const SDL_Keycode wanted = layout.latin ? letters[i] : SDLK_a + i;
            EXPECT_EQ(bound_key(letters[i], scancode, layout.latin ? 0 : 1), wanted)
                << "the key where US has " << static_cast<char>('A' + i);
        }
    }
}

struct BindingCase {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode scancode;
    uint8_t non_latin_layout;
    SDL_Keycode bound;
};

// No row here is translated, as each lacks something that translation needs. Some have the layout
// flag at 0; the rest either carry a Latin letter already or sit on a scancode outside A to Z, as
// the digit, Space, the bracket key and the unknown scancode do.
const BindingCase BindingCases[] = {
    {"AZERTY's A, where US has Q, strafes", SDLK_a, SDL_SCANCODE_Q, 0, SDLK_a},
    {"AZERTY's W, where US has Z, does not rotate", SDLK_w, SDL_SCANCODE_Z, 0, SDLK_w},
    {"an accented letter of a Latin layout stays unbound", 0xE9, SDL_SCANCODE_E, 0, 0xE9},
    {"a Cyrillic letter on a Latin layout's keymap stays unbound", 0x437, SDL_SCANCODE_P, 0, 0x437},
    {"a Latin letter that comes before SDL's keymap change keeps its label", SDLK_a, SDL_SCANCODE_Q, 1, SDLK_a},
    {"a digit on a non-Latin layout", SDLK_1, SDL_SCANCODE_1, 1, SDLK_1},
    {"AZERTY's digit key, as SDL reports it", SDLK_2, SDL_SCANCODE_2, 0, SDLK_2},
    {"Space on a non-Latin layout", SDLK_SPACE, SDL_SCANCODE_SPACE, 1, SDLK_SPACE},
    {"a Cyrillic letter beside the letter keys stays unbound", 0x445, SDL_SCANCODE_LEFTBRACKET, 1, 0x445},
    {"a key SDL could not place", SDLK_p, SDL_SCANCODE_UNKNOWN, 1, SDLK_p},
};

TEST(KeyBinding, OtherKeysKeepTheirCodes) {
    for (const BindingCase& c : BindingCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bound_key(c.key, c.scancode, c.non_latin_layout), c.bound);
    }
}

struct LayoutKey {
    bool down;
    uint8_t non_latin_layout;  // the layout as the App has it when the key comes
    SDL_Keycode key;
    // The scancode names the physical key and stays the same from press to release, while the key
    // code may differ if the layout changes in between.
    SDL_Scancode scancode;
};

struct HeldLetterCase {
    const char* name;
    LayoutKey events[3];
    int32_t event_count;
    uint8_t strafe_left_held;
    uint8_t strafe_right_held;
};

// Letters of ru and fr on their keys; the layout may change while a key is down.
constexpr SDL_Keycode RU_A = 0x444;  // ф, where US has A
constexpr SDL_Keycode RU_D = 0x432;  // в, where US has D
constexpr SDL_Keycode RU_Q = 0x439;  // й, where US has Q

// Releases have to be matched by scancode to what the press did. AZERTY's A goes down on the
// scancode of Q and starts the left strafe; after a switch to US the same key reports q when let
// go. Going by that code alone, the strafe would never end.
const HeldLetterCase HeldLetterCases[] = {
    {"ru's A holds the strafe", {{true, 1, RU_A, SDL_SCANCODE_A}}, 1, 1, 0},
    {"ru's D holds the other strafe", {{true, 1, RU_D, SDL_SCANCODE_D}}, 1, 0, 1},
    {"ru's A let go", {{true, 1, RU_A, SDL_SCANCODE_A}, {false, 1, RU_A, SDL_SCANCODE_A}}, 2, 0, 0},
    {"ru's A let go after a switch to us",
     {{true, 1, RU_A, SDL_SCANCODE_A}, {false, 0, SDLK_a, SDL_SCANCODE_A}},
     2,
     0,
     0},
    {"ru's A let go after a switch to fr, where the key is Q",
     {{true, 1, RU_A, SDL_SCANCODE_A}, {false, 0, SDLK_q, SDL_SCANCODE_A}},
     2,
     0,
     0},
    {"fr's A let go after a switch to us, where the key is Q",
     {{true, 0, SDLK_a, SDL_SCANCODE_Q}, {false, 0, SDLK_q, SDL_SCANCODE_Q}},
     2,
     0,
     0},
    {"fr's A let go after a switch to ru, where the key is Q",
     {{true, 0, SDLK_a, SDL_SCANCODE_Q}, {false, 1, RU_Q, SDL_SCANCODE_Q}},
     2,
     0,
     0},
    {"another key's release leaves the strafe held",
     {{true, 0, SDLK_a, SDL_SCANCODE_Q}, {false, 0, SDLK_d, SDL_SCANCODE_D}},
     2,
     1,
     0},
    {"a release without a press goes by its own code",
     {{true, 1, RU_D, SDL_SCANCODE_D}, {false, 1, RU_D, SDL_SCANCODE_D}, {false, 0, SDLK_a, SDL_SCANCODE_A}},
     3,
     0,
     0},
};

TEST(HeldKeys, ALetterKeyLetGoStopsWhateverItsCodeWhenItIsReleased) {
    for (const HeldLetterCase& c : HeldLetterCases) {
        SCOPED_TRACE(c.name);
        App app;
        start_playing(app);
        for (int32_t i = 0; i < c.event_count; ++i) {
            const LayoutKey& e = c.events[i];
            // Set before every event and not once per case, because a row may change the layout
            // between a press and its release.
            app.letters.non_latin_layout = e.non_latin_layout;
            // SDL_Keysym is filled by position and takes the scancode before the key code, the
            // reverse of their order in LayoutKey.
            const SDL_Keysym keysym = {e.scancode, e.key, KMOD_NONE, 0};
            if (e.down) {
                on_key_down(app, keysym);
            } else {
                on_key_up(app, keysym);
            }
        }
        EXPECT_EQ(app.strafe_left_held, c.strafe_left_held);
        EXPECT_EQ(app.strafe_right_held, c.strafe_right_held);
    }
}

// A press on a non-Latin layout does what its US letter does, the help's dismissal included.
TEST(KeyPress, ANonLatinLetterDoesWhatItsUsLetterDoes) {
    App app;
    start_playing(app);
    app.letters.non_latin_layout = 1;
    // 0x437 is з, which sits where US has P, so the game halts. The next press, 0x440 on the
    // scancode of H, shows that help can be opened during a halt.
    on_key_down(app, SDL_Keysym{SDL_SCANCODE_P, 0x437, KMOD_NONE, 0});
    EXPECT_EQ(app.game.phase, PHASE_HALT);
    on_key_down(app, SDL_Keysym{SDL_SCANCODE_H, 0x440, KMOD_NONE, 0});
    EXPECT_EQ(app.game.help_shown, 1);
    // The same key is pressed twice on purpose. The first press is spent on closing the help, so
    // quit stays 0, and only the second one acts as Q.
    on_key_down(app, SDL_Keysym{SDL_SCANCODE_Q, RU_Q, KMOD_NONE, 0});
    EXPECT_EQ(app.game.help_shown, 0);
    EXPECT_EQ(app.quit, 0);
    on_key_down(app, SDL_Keysym{SDL_SCANCODE_Q, RU_Q, KMOD_NONE, 0});
    EXPECT_EQ(app.quit, 1);
}

}  // namespace
