// SPDX-License-Identifier: MIT
// The game model: board, pieces, gravity, purges, phases and player actions.
// Pure C++ with no platform calls; time is counted only in logic ticks.
#pragma once

#include <cstdint>

constexpr int32_t MIN_SIZE = 32;
constexpr int32_t MAX_SIZE = 64;
constexpr int32_t MAX_CELLS = MAX_SIZE * MAX_SIZE;

constexpr uint32_t TICK_MS = 55;
constexpr int32_t START_INTERVAL = 12;
constexpr int32_t MIN_INTERVAL = 3;
constexpr int32_t FLASH_TICKS = 6;
constexpr int32_t PURGE_RUN = 8;
constexpr int32_t THREAT_PER_GROUP = 10;
constexpr int32_t PURGES_PER_SPEEDUP = 4;

// A cell byte: low seven bits the faction (0 empty, 1 or 2), bit 7 the purge mark.
constexpr uint8_t CELL_FACTION_MASK = 0x7F;
constexpr uint8_t CELL_MARK = 0x80;

enum Phase : uint32_t {
    PHASE_ACTIVE = 0,
    PHASE_HALT = 1,
    PHASE_OVERFLOW = 2,
    PHASE_PURGE = 3,
    PHASE_SETTLE = 4,
};

enum Vector : int32_t {
    VECTOR_NORTH = 0,
    VECTOR_EAST = 1,
    VECTOR_SOUTH = 2,
    VECTOR_WEST = 3,
};

struct GameState {
    int32_t size;
    uint8_t cells[MAX_CELLS];
    int32_t threat;
    int32_t purges;
    int32_t fall_interval;
    int32_t fall_countdown;
    int32_t flash_ticks;
    int32_t piece_row;
    int32_t piece_col;
    int32_t piece_kind;
    int32_t piece_rot;
    int32_t piece_faction;
    uint32_t phase;
    uint32_t phase_before_halt;
    int32_t vector;
    uint8_t vector_locked;
    uint8_t colorblind;
    uint8_t help_shown;
};

// [kind][cell] = {row offset, column offset} from the pivot, rotation 0.
// Kinds: I, O, T, S, Z, J, L. The O turns about its top-left cell.
inline constexpr int8_t PieceShapes[7][4][2] = {
    {{0, -1}, {0, 0}, {0, 1}, {0, 2}},
    {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
    {{0, -1}, {0, 0}, {0, 1}, {1, 0}},
    {{0, 0}, {0, 1}, {1, -1}, {1, 0}},
    {{0, -1}, {0, 0}, {1, 0}, {1, 1}},
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}},
    {{0, 1}, {1, -1}, {1, 0}, {1, 1}},
};

struct CellOffset {
    int32_t drow;
    int32_t dcol;
};

// New games and pieces.
void game_init(GameState& g, int32_t size);
void game_restart(GameState& g);
bool spawn_piece(GameState& g);

// The active piece.
CellOffset rotate_offset(int32_t drow, int32_t dcol, int32_t rot);
CellOffset vector_step(int32_t vector);
bool piece_fits(const GameState& g, int32_t row, int32_t col);
bool piece_cell(const GameState& g, int32_t k, int32_t& row, int32_t& col);

// Texts the heads-up display prints.
const char* vector_name(int32_t vector);
const char* faction_name(const GameState& g);

// Gravity, purges and the cascade.
bool step_piece(GameState& g);
void lock_piece(GameState& g);
int32_t mark_purges(GameState& g);
bool settle_pass(GameState& g);
void game_tick(GameState& g);

// Player actions; each refuses itself where it does not apply.
void strafe_left(GameState& g);
void strafe_right(GameState& g);
void move_screen(GameState& g, int32_t drow, int32_t dcol);
void rotate_piece(GameState& g);
void hard_drop(GameState& g);
void toggle_halt(GameState& g);
void toggle_colorblind(GameState& g);
void toggle_vector_lock(GameState& g);
void show_help(GameState& g);
void dismiss_help(GameState& g);
