// SPDX-License-Identifier: MIT
// Boards written as pictures, so a case reads like the board it sets up and
// a failure shows the board it found.
//
//   const Board b = board(R"(
//       ........
//       ..2.....
//       ..1..... )");
//
// Rows are separated by newlines or '/'; blanks around a row are ignored.
// '.' empty, '1' and '2' the factions, 'A' and 'B' faction 1 and 2 marked for
// removal (129 and 130). Any other byte found on a board shows as '?'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"

struct Board {
    int32_t rows;
    int32_t cols;
    std::vector<uint8_t> bytes;  // row-major, rows x cols
};

Board board(const std::string& picture);

// The picture text of a board, one row per line.
std::string picture_text(const Board& b);

// Writes the picture into cells with its top-left corner at (row, col).
void place(GameState& g, const Board& b, int32_t row = 0, int32_t col = 0);

// The rows x cols block of cells whose top-left corner is (row, col).
Board region(const GameState& g, int32_t row, int32_t col, int32_t rows, int32_t cols);

// Succeeds when the block at (row, col) shows the picture and every other byte
// of all 4096 cells, those past size x size included, is 0.
testing::AssertionResult board_is(const GameState& g, const Board& want, int32_t row = 0, int32_t col = 0);

// Cells with bit 7 set among the first size x size.
int32_t marked_cells(const GameState& g);
// Cells with a faction among the first size x size.
int32_t occupied_cells(const GameState& g);
