// SPDX-License-Identifier: MIT
// The frame, drawn in the layout's window coordinates, mapped onto the window's real output.
#pragma once

#include "app/app.h"

void fit_renderer_to_window(App& app);
