// SPDX-License-Identifier: MIT
#include <cstdint>

#include "game/game.h"

const char* vector_name(int32_t vector) {
    static constexpr const char* NAMES[4] = {"NORTH", "EAST", "SOUTH", "WEST"};
    if (vector < 0 || vector > 3) return "?";
    return NAMES[vector];
}

// The names follow the faction colours of each palette.
const char* faction_name(const GameState& g) {
    static constexpr const char* NAMES[2][2] = {{"AMBER", "GREEN"}, {"BLUE", "ORANGE"}};
    return NAMES[g.colorblind ? 1 : 0][g.piece_faction == 1 ? 0 : 1];
}
