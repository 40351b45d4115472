// SPDX-License-Identifier: MIT
#include <cstdint>

#include "render/render.h"

// [colorblind][faction is not 1]
static constexpr Rgba FactionPalette[2][2] = {
    {{230, 170, 30, 255}, {60, 200, 70, 255}},
    {{50, 120, 240, 255}, {240, 120, 30, 255}},
};

// Every faction other than 1 takes the second colour, so 0 also stays inside the table.
Rgba faction_color(const bool colorblind, const int32_t faction) {
    return FactionPalette[colorblind ? 1 : 0][faction == 1 ? 0 : 1];
}
