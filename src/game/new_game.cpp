// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "game/game.h"

// Process-wide: a size change starts a new game but continues the same draws.
static int generator_seeded = 0;

static void seed_generator_once(const GameState& g) {
    if (generator_seeded) return;
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g));
    srand(now ^ address);
    generator_seeded = 1;
}

void game_init(GameState& g, int32_t size) {
    g = GameState{};
    g.size = std::clamp(size, MIN_SIZE, MAX_SIZE);
    seed_generator_once(g);
    g.fall_interval = START_INTERVAL;
    g.fall_countdown = START_INTERVAL;
    g.phase = PHASE_ACTIVE;
    spawn_piece(g);
}

// Keeps size and colorblind; flash_ticks and phase_before_halt are written before they are next read.
void game_restart(GameState& g) {
    for (int32_t i = 0; i < g.size * g.size; ++i) g.cells[i] = 0;
    g.vector_locked = 0;
    g.fall_interval = START_INTERVAL;
    g.fall_countdown = START_INTERVAL;
    g.threat = 0;
    g.purges = 0;
    g.phase = PHASE_ACTIVE;
    g.help_shown = 0;
    spawn_piece(g);
}
