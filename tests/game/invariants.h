// SPDX-License-Identifier: MIT
// What must hold of a GameState after every operation, whatever was played before.
// Shared by the soak tests and the fuzz driver, so it reports in text instead of asserting.
#pragma once

#include <cstdint>
#include <cstdio>

#include "game/game.h"

// Checks game states against the rules of play and describes the first broken rule in text.
// game_invariants_hold judges one state alone, while game_step_valid compares the states before
// and after an operation, with StepKind choosing the rules. The step check doesn't repeat the
// single-state rules, so a full check calls both. The caller owns the InvariantReport, which is
// written only on failure, so its text means something only after a false result.
struct InvariantReport {
    char text[256];
};

// How the operation between two checked states may have changed the game.
enum StepKind {
    STEP_PLAY,     // anything but a new game
    STEP_RESTART,  // a new game at the same size
    STEP_INIT,     // a new game at any size
};

// Returns from the function that uses it, so it fits only functions returning bool. The do/while
// makes it a single statement that works under an if without braces, and snprintf cuts a long
// message to fit the buffer.
#define INVARIANT_FAIL(report, ...)                                  \
    do {                                                             \
        snprintf((report).text, sizeof((report).text), __VA_ARGS__); \
        return false;                                                \
    } while (0)

// Listing whole values rejects a mark without a faction, and also 3, which has both faction bits
// set.
inline bool cell_byte_valid(uint8_t c) {
    return c == 0 || c == 1 || c == 2 || c == (CELL_MARK | 1) || c == (CELL_MARK | 2);
}

inline bool flag_valid(uint8_t f) { return f == 0 || f == 1; }

// p is unsigned, so one upper bound is enough, provided PHASE_SETTLE stays the highest phase
// value.
inline bool phase_valid(uint32_t p) { return p <= PHASE_SETTLE; }

// Checks one state on its own. Fills report with the first broken rule and returns false.
inline bool game_invariants_hold(const GameState& g, InvariantReport& report) {
    // The size comes first because later checks divide by it and use its square as a limit into
    // cells. Likewise, the kind and rotation ranges are settled before piece_fits is called.
    if (g.size < MIN_SIZE || g.size > MAX_SIZE) INVARIANT_FAIL(report, "size %d outside 32..64", g.size);
    if (g.piece_kind < 0 || g.piece_kind > 6) INVARIANT_FAIL(report, "piece_kind %d outside 0..6", g.piece_kind);
    if (g.piece_rot < 0 || g.piece_rot > 3) INVARIANT_FAIL(report, "piece_rot %d outside 0..3", g.piece_rot);
    if (g.piece_faction < 1 || g.piece_faction > 2)
        INVARIANT_FAIL(report, "piece_faction %d outside 1..2", g.piece_faction);
    if (g.vector < VECTOR_NORTH || g.vector > VECTOR_WEST) INVARIANT_FAIL(report, "vector %d outside 0..3", g.vector);
    if (!phase_valid(g.phase)) INVARIANT_FAIL(report, "phase %u is no phase", g.phase);
    if (!flag_valid(g.vector_locked) || !flag_valid(g.colorblind) || !flag_valid(g.help_shown))
        INVARIANT_FAIL(report, "toggle not 0 or 1: lock %u cb %u help %u", g.vector_locked, g.colorblind, g.help_shown);

    // A halted game is judged by the phase it will return to, so halting can't hide a broken
    // state: a game halted in the middle of a flash must still have marked cells.
    const uint32_t resumed = g.phase == PHASE_HALT ? g.phase_before_halt : g.phase;
    if (g.phase == PHASE_HALT && resumed != PHASE_ACTIVE && resumed != PHASE_PURGE && resumed != PHASE_SETTLE)
        INVARIANT_FAIL(report, "halt would resume phase %u", resumed);

    if (g.fall_interval < MIN_INTERVAL || g.fall_interval > START_INTERVAL)
        INVARIANT_FAIL(report, "fall_interval %d outside 3..12", g.fall_interval);
    // Each speed-up needs PURGES to land on a new multiple of four.
    const int32_t speedups = START_INTERVAL - g.fall_interval;
    // This is a bound, not an equality. With 9 purges, 9 / 4 allows two speed-ups, so intervals
    // 12, 11 and 10 pass and 9 fails.
    if (speedups > g.purges / PURGES_PER_SPEEDUP)
        INVARIANT_FAIL(report, "fall_interval %d after only %d purges", g.fall_interval, g.purges);
    if (g.purges < 0) INVARIANT_FAIL(report, "purges %d below 0", g.purges);
    // Threat may exceed this product but not fall below it.
    if (g.threat < THREAT_PER_GROUP * g.purges)
        INVARIANT_FAIL(report, "threat %d below the score of %d purges", g.threat, g.purges);

    // The countdown matters only while a piece falls; in other phases its value is not checked.
    // The lower bound is 1, so a countdown resting at 0 between operations is an error.
    if (resumed == PHASE_ACTIVE && (g.fall_countdown < 1 || g.fall_countdown > g.fall_interval))
        INVARIANT_FAIL(
            report, "fall_countdown %d outside 1..%d while a piece falls", g.fall_countdown, g.fall_interval);
    if (resumed == PHASE_PURGE && (g.flash_ticks < 1 || g.flash_ticks > FLASH_TICKS))
        INVARIANT_FAIL(report, "flash_ticks %d outside 1..6 during the flash", g.flash_ticks);
    // Fit is required only in the active phase. In the other phases the piece's position may
    // overlap filled cells without being reported.
    if (resumed == PHASE_ACTIVE && !piece_fits(g, g.piece_row, g.piece_col))
        INVARIANT_FAIL(report,
                       "active piece kind %d rot %d does not fit at (%d, %d)",
                       g.piece_kind,
                       g.piece_rot,
                       g.piece_row,
                       g.piece_col);

    const int32_t used = g.size * g.size;
    int32_t marked = 0;
    for (int32_t i = 0; i < used; ++i) {
        const uint8_t c = g.cells[i];
        if (!cell_byte_valid(c)) INVARIANT_FAIL(report, "cell (%d, %d) holds byte %u", i / g.size, i % g.size, c);
        if (c & CELL_MARK) ++marked;
    }
    // A 32 board uses the first 1024 of the 4096 cells, so bytes 1024 to 4095 must stay 0.
    for (int32_t i = used; i < MAX_CELLS; ++i) {
        if (g.cells[i] != 0)
            INVARIANT_FAIL(report, "byte %d beyond the %dx%d board holds %u", i, g.size, g.size, g.cells[i]);
    }
    // Together with the next check this ties marks to the flash in both directions: a purge phase
    // needs at least one marked cell, and no other phase may have any.
    if (resumed == PHASE_PURGE && marked == 0) INVARIANT_FAIL(report, "flash with no marked cell");
    if (resumed != PHASE_PURGE && marked != 0)
        INVARIANT_FAIL(report, "%d marked cells in phase %u (resumes %u)", marked, g.phase, resumed);
    return true;
}

// Compares field by field, so differing padding bytes don't matter, as they would with memcmp. A
// new GameState field has to be added here, or a difference in it goes unnoticed.
inline bool games_equal(const GameState& a, const GameState& b) {
    for (int32_t i = 0; i < MAX_CELLS; ++i) {
        if (a.cells[i] != b.cells[i]) return false;
    }
    return a.size == b.size && a.threat == b.threat && a.purges == b.purges && a.fall_interval == b.fall_interval &&
           a.fall_countdown == b.fall_countdown && a.flash_ticks == b.flash_ticks && a.piece_row == b.piece_row &&
           a.piece_col == b.piece_col && a.piece_kind == b.piece_kind && a.piece_rot == b.piece_rot &&
           a.piece_faction == b.piece_faction && a.phase == b.phase && a.phase_before_halt == b.phase_before_halt &&
           a.vector == b.vector && a.vector_locked == b.vector_locked && a.colorblind == b.colorblind &&
           a.help_shown == b.help_shown;
}

// Looks at the whole array, including the bytes past size x size.
inline bool board_empty(const GameState& g) {
    for (int32_t i = 0; i < MAX_CELLS; ++i) {
        if (g.cells[i] != 0) return false;
    }
    return true;
}

// Checks what one operation may change: within a game the counters only grow and the
// size stays; a new game starts from nothing.
inline bool game_step_valid(const GameState& before, const GameState& after, StepKind kind, InvariantReport& report) {
    // New games are handled apart and return early, because counters dropping to 0 and the
    // interval going back up would break the rules for play below.
    if (kind != STEP_PLAY) {
        if (kind == STEP_RESTART && after.size != before.size)
            INVARIANT_FAIL(report, "restart changed size %d to %d", before.size, after.size);
        // colorblind survives a restart but is cleared by a new size, which is why the two kinds
        // are told apart.
        if (kind == STEP_RESTART && after.colorblind != before.colorblind)
            INVARIANT_FAIL(report, "restart changed colorblind");
        if (kind == STEP_INIT && after.colorblind != 0) INVARIANT_FAIL(report, "new size kept colorblind");
        if (after.threat != 0 || after.purges != 0)
            INVARIANT_FAIL(report, "new game starts at threat %d purges %d", after.threat, after.purges);
        if (after.phase != PHASE_ACTIVE) INVARIANT_FAIL(report, "new game starts in phase %u", after.phase);
        if (after.fall_interval != START_INTERVAL)
            INVARIANT_FAIL(report, "new game starts at fall_interval %d", after.fall_interval);
        if (after.vector_locked || after.help_shown) INVARIANT_FAIL(report, "new game kept LOCK or help");
        if (!board_empty(after)) INVARIANT_FAIL(report, "new game starts on a board that is not empty");
        return true;
    }
    if (after.size != before.size)
        INVARIANT_FAIL(report, "size changed %d to %d within a game", before.size, after.size);
    if (after.threat < before.threat)
        INVARIANT_FAIL(report, "threat fell from %d to %d within a game", before.threat, after.threat);
    if (after.purges < before.purges)
        INVARIANT_FAIL(report, "purges fell from %d to %d within a game", before.purges, after.purges);
    // A smaller interval means faster falling, so within a game it may only shrink or stay.
    if (after.fall_interval > before.fall_interval)
        INVARIANT_FAIL(
            report, "fall_interval rose from %d to %d within a game", before.fall_interval, after.fall_interval);
    // OVERFLOW is final during play: even a change to HALT counts as leaving it.
    if (before.phase == PHASE_OVERFLOW && after.phase != PHASE_OVERFLOW)
        INVARIANT_FAIL(report, "left OVERFLOW for phase %u without a new game", after.phase);
    return true;
}

#undef INVARIANT_FAIL
