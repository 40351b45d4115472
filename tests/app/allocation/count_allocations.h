// SPDX-License-Identifier: MIT
// Counts every heap allocation the process makes while counting is switched on, except,
// where sdl2-compat runs the program on SDL 3, those that SDL 3's own code asks for.
#pragma once

#include <cstdint>

// Whether SDL 3 is loaded and its allocations are set aside (never under AddressSanitizer,
// whose hook does not see the caller).
bool excusing_sdl3();
void start_counting_allocations();
// Switches counting off and returns how many allocations were made since the start.
int64_t stop_counting_allocations();
// How many allocations SDL 3's code made since the start, and were not counted.
int64_t excused_allocations();
