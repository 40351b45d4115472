// SPDX-License-Identifier: MIT
// Counts every heap allocation the process makes while counting is switched on, except those
// that SDL 3's own code asks for, where sdl2-compat runs the program on SDL 3, and libxcb's.
#pragma once

#include <cstdint>

// Whether SDL 3 is loaded and its allocations are set aside (never under AddressSanitizer,
// whose hook does not see the caller).
bool excusing_sdl3();
// Whether libxcb's allocations are set aside: its replies are its blocks, which the X11 window
// watch frees at once (never under AddressSanitizer either).
bool excusing_xcb();
void start_counting_allocations();
// Switches counting off and returns how many allocations were made since the start.
int64_t stop_counting_allocations();
// How many allocations SDL 3's or libxcb's code made since the start, and were not counted.
int64_t excused_allocations();
