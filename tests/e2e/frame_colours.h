// SPDX-License-Identifier: MIT
// The frame's colours as the player sees them in a screenshot, written out here so the
// tests do not share the renderer's constants.
#pragma once

#include "x_session.h"

constexpr Rgb BACKGROUND = {8, 10, 8};
constexpr Rgb PANEL = {20, 24, 18};
constexpr Rgb TITLE = {180, 60, 40};
constexpr Rgb DIM_TEXT = {120, 130, 90};
constexpr Rgb BOARD_FRAME = {90, 100, 70};
constexpr Rgb BOARD_BACKGROUND = {18, 22, 16};
constexpr Rgb GRID = {28, 34, 24};
