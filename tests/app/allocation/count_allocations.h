// SPDX-License-Identifier: MIT
// Counts every heap allocation the process makes while counting is switched on.
#pragma once

#include <cstdint>

void start_counting_allocations();
// Switches counting off and returns how many allocations were made since the start.
int64_t stop_counting_allocations();
