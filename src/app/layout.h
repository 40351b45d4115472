// SPDX-License-Identifier: MIT
// The layout: the six layout fields for the board size in play.
#pragma once

#include "app/app.h"

void compute_layout(App& app);
// Computes the layout, then fits the window and the frame to it.
void apply_layout(App& app);
