// SPDX-License-Identifier: MIT
// Setting up game records for tests and comparing them byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"

// A new game on an empty board, falling toward `vector`. The piece is the one
// game_init drew; tests that need a particular piece set it with set_piece.
GameState new_game(int32_t size, int32_t vector);

void set_piece(GameState& g, int32_t kind, int32_t rot, int32_t row, int32_t col, int32_t faction = 1);

// The pivot every new piece takes on a board of this size.
int32_t spawn_pivot(int32_t size);

// A copy that keeps the padding bytes too, so memcmp against it is meaningful.
GameState snapshot(const GameState& g);

// memcmp of the whole records; a failure names the first field that differs.
testing::AssertionResult same_record(const GameState& want, const GameState& got);

// The first n values rand gives after srand(seed).
std::vector<int> draws_after(unsigned seed, int n);

// What spawn_piece makes of its draws.
int32_t kind_of_draw(int draw);
int32_t faction_of_draw(int draw);
int32_t vector_of_draw(int draw);
