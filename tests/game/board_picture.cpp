// SPDX-License-Identifier: MIT
#include "board_picture.h"

#include <sstream>

// Converts between text pictures and row-major byte boards, and checks a game's cells against
// them. A picture goes through board into a Board, which place copies into a game; board_is takes
// the matching block back out with region and, on a mismatch, prints both through picture_text.
// glyph and byte_of are the two directions of one table, so a new cell byte has to be added to
// both. Bad picture text raises a non-fatal test failure and parsing carries on.
static char glyph(const uint8_t byte) {
    switch (byte) {
    case 0: return '.';
    case 1: return '1';
    case 2: return '2';
    case 1 | CELL_MARK: return 'A';
    case 2 | CELL_MARK: return 'B';
    default: return '?';
    }
}

static bool byte_of(const char glyph, uint8_t& byte) {
    switch (glyph) {
    case '.': byte = 0; return true;
    case '1': byte = 1; return true;
    case '2': byte = 2; return true;
    case 'A': byte = 1 | CELL_MARK; return true;
    case 'B': byte = 2 | CELL_MARK; return true;
    default: return false;
    }
}

static std::string trimmed(const std::string& s) {
    // Counting \r as blank lets a picture with CRLF line ends parse the same as one with plain
    // newlines.
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

Board board(const std::string& picture) {
    Board b{0, 0, {}};
    std::string line;
    // The added newline flushes the last row, which would otherwise stay in line and be lost.
    // After a picture that already ends in a newline it only yields an empty row, which is
    // skipped.
    const std::string text = picture + "\n";
    for (const char ch : text) {
        if (ch != '\n' && ch != '/') {
            line += ch;
            continue;
        }
        const std::string row = trimmed(line);
        line.clear();
        // Blank lines add no row, so the line break right after an opening R"( is harmless. An
        // empty board row has to be written out in dots.
        if (row.empty()) continue;
        // The first row that is not blank fixes the width for the whole board.
        if (b.rows == 0) b.cols = static_cast<int32_t>(row.size());
        if (static_cast<int32_t>(row.size()) != b.cols) {
            ADD_FAILURE() << "picture row " << b.rows << " is " << row.size() << " wide, not " << b.cols << ": " << row;
        }
        // Runs to cols rather than the row's own length: a short row is padded with '.', a long
        // one is cut, and an unknown glyph is stored as 0. bytes therefore holds rows x cols
        // entries even after a reported failure.
        for (int32_t c = 0; c < b.cols; ++c) {
            uint8_t byte = 0;
            const char g = c < static_cast<int32_t>(row.size()) ? row[c] : '.';
            if (!byte_of(g, byte)) ADD_FAILURE() << "picture glyph '" << g << "' means nothing";
            b.bytes.push_back(byte);
        }
        ++b.rows;
    }
    return b;
}

std::string picture_text(const Board& b) {
    std::string s;
    for (int32_t r = 0; r < b.rows; ++r) {
        s += "    ";
        for (int32_t c = 0; c < b.cols; ++c) s += glyph(b.bytes[r * b.cols + c]);
        s += '\n';
    }
    return s;
}

void place(GameState& g, const Board& b, const int32_t row, const int32_t col) {
    for (int32_t r = 0; r < b.rows; ++r) {
        for (int32_t c = 0; c < b.cols; ++c) {
            const int32_t br = row + r;
            const int32_t bc = col + c;
            // Without the column test a cell would wrap into the next row: on a 32 board, (0, 32)
            // gives index 32, which is cell (1, 0).
            if (br < 0 || bc < 0 || br >= g.size || bc >= g.size) {
                ADD_FAILURE() << "picture cell (" << br << ", " << bc << ") lies off a " << g.size << " board";
                continue;
            }
            g.cells[br * g.size + bc] = b.bytes[r * b.cols + c];
        }
    }
}

Board region(const GameState& g, const int32_t row, const int32_t col, const int32_t rows, const int32_t cols) {
    Board b{rows, cols, std::vector<uint8_t>(static_cast<size_t>(rows * cols), 0)};
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            const int32_t br = row + r;
            const int32_t bc = col + c;
            // Cells off the board keep the 0 they were filled with, so they look the same as empty
            // ones.
            if (br < 0 || bc < 0 || br >= g.size || bc >= g.size) continue;
            b.bytes[r * cols + c] = g.cells[br * g.size + bc];
        }
    }
    return b;
}

testing::AssertionResult board_is(const GameState& g, const Board& want, const int32_t row, const int32_t col) {
    // Has to come before region, which reads cells off the board as empty and would let a picture
    // of dots match there.
    if (row < 0 || col < 0 || row + want.rows > g.size || col + want.cols > g.size) {
        return testing::AssertionFailure()
               << "the picture at (" << row << ", " << col << ") does not fit a " << g.size << " board";
    }
    const Board found = region(g, row, col, want.rows, want.cols);
    std::ostringstream out;
    bool same = found.bytes == want.bytes;
    if (!same) {
        out << "the block at (" << row << ", " << col << ") shows\n"
            << picture_text(found) << "instead of\n"
            << picture_text(want);
    }
    int32_t strays = 0;
    for (int32_t i = 0; i < MAX_CELLS; ++i) {
        const bool in_board = i < g.size * g.size;
        const int32_t r = i / g.size;
        const int32_t c = i % g.size;
        const bool in_block = in_board && r >= row && r < row + want.rows && c >= col && c < col + want.cols;
        // Cells inside the block were already compared above, so only nonzero bytes outside it
        // count as strays.
        if (in_block || g.cells[i] == 0) continue;
        same = false;
        // Counting goes on after the eighth stray though printing stops: 11 strays give eight
        // lines and then a total of 11.
        if (++strays > 8) continue;
        out << "stray byte " << int{g.cells[i]} << " at index " << i;
        if (in_board) {
            out << " (" << r << ", " << c << ")";
        } else {
            out << ", past the " << g.size << " x " << g.size << " board";
        }
        out << "\n";
    }
    if (strays > 8) out << "... " << strays << " stray bytes in all\n";
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\n" << out.str();
}

int32_t marked_cells(const GameState& g) {
    int32_t n = 0;
    for (int32_t i = 0; i < g.size * g.size; ++i) n += (g.cells[i] & CELL_MARK) != 0;
    return n;
}

int32_t occupied_cells(const GameState& g) {
    int32_t n = 0;
    for (int32_t i = 0; i < g.size * g.size; ++i) n += (g.cells[i] & CELL_FACTION_MASK) != 0;
    return n;
}
