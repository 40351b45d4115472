// SPDX-License-Identifier: MIT
// A random player for soak runs: mostly ticks, with every player action mixed in,
// short pauses and help screens, and a new game whenever one ends.
#pragma once

#include <cstdint>
#include <random>

#include "game/game.h"
#include "game/invariants.h"

struct PlayTally {
    int64_t ticks;
    int64_t locks;
    int64_t purges;  // flashes begun by a lock
    int64_t chains;  // flashes begun by a settled cascade
    int64_t games;
};

struct PlayMove {
    const char* name;
    int weight;
    void (*apply)(GameState& g, std::mt19937& rng);
};

inline int32_t random_step(std::mt19937& rng) { return static_cast<int32_t>(rng() % 3) - 1; }

// The two draws in statements of their own: a compiler may evaluate a call's arguments in
// either order, and the game played would differ from one architecture to the next.
inline void random_move_screen(GameState& g, std::mt19937& rng) {
    const int32_t drow = random_step(rng);
    const int32_t dcol = random_step(rng);
    move_screen(g, drow, dcol);
}

// Weighted so that pieces mostly travel and drop, and freezes are short.
inline constexpr PlayMove PLAY_MOVES[] = {
    {"strafe_left", 6, [](GameState& g, std::mt19937&) { strafe_left(g); }},
    {"strafe_right", 6, [](GameState& g, std::mt19937&) { strafe_right(g); }},
    {"move_screen", 8, random_move_screen},
    {"rotate_piece", 5, [](GameState& g, std::mt19937&) { rotate_piece(g); }},
    {"hard_drop", 4, [](GameState& g, std::mt19937&) { hard_drop(g); }},
    {"toggle_halt", 1, [](GameState& g, std::mt19937&) { toggle_halt(g); }},
    {"toggle_colorblind", 1, [](GameState& g, std::mt19937&) { toggle_colorblind(g); }},
    {"toggle_vector_lock", 1, [](GameState& g, std::mt19937&) { toggle_vector_lock(g); }},
    {"show_help", 1, [](GameState& g, std::mt19937&) { show_help(g); }},
};

inline const PlayMove& pick_move(std::mt19937& rng) {
    int total = 0;
    for (const PlayMove& m : PLAY_MOVES) total += m.weight;
    int r = static_cast<int>(rng() % static_cast<uint32_t>(total));
    for (const PlayMove& m : PLAY_MOVES) {
        if (r < m.weight) return m;
        r -= m.weight;
    }
    return PLAY_MOVES[0];
}

// Plays one step and says what kind of step it was, for game_step_valid.
inline StepKind play_random_step(GameState& g, std::mt19937& rng, PlayTally& tally) {
    if (g.phase == PHASE_OVERFLOW) {
        tally.games += 1;
        if (rng() % 2) {
            game_restart(g);
            return STEP_RESTART;
        }
        game_init(g, g.size);
        return STEP_INIT;
    }
    if (g.help_shown && rng() % 4 == 0) {
        dismiss_help(g);
        return STEP_PLAY;
    }
    if (g.phase == PHASE_HALT && rng() % 4 == 0) {
        toggle_halt(g);
        return STEP_PLAY;
    }

    const uint32_t phase_before = g.phase;
    const int32_t threat_before = g.threat;
    const int32_t purges_before = g.purges;
    if (rng() % 8 < 5) {
        game_tick(g);
        tally.ticks += 1;
    } else {
        pick_move(rng).apply(g, rng);
    }
    // A lock scores at least 1 and is the only way from ACTIVE to PURGE.
    if (phase_before == PHASE_ACTIVE && g.threat > threat_before) tally.locks += 1;
    if (g.phase == PHASE_PURGE && g.purges > purges_before) {
        if (phase_before == PHASE_SETTLE) {
            tally.chains += 1;
        } else {
            tally.purges += 1;
        }
    }
    return STEP_PLAY;
}
