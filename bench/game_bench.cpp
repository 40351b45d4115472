// SPDX-License-Identifier: MIT
// The game model's hot paths: purge detection, the settle pass, one tick per phase, the hard drop.
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench/boards.h"
#include "game/game.h"

namespace {

GameState g;
GameState start;

constexpr int64_t SIZES[] = {32, 48, 64};

// Each first argument at each size, in ArgsProduct's order, given pair by pair: ArgsProduct's
// braced lists become std::initializer_list<int64_t> passed by value, whose passing GCC notes on
// armhf as changed in GCC 7.1 (-Wpsabi), a change no code built here can meet.
template <size_t N>
void each_at_every_size(benchmark::internal::Benchmark* b, const int64_t (&firsts)[N]) {
    for (const int64_t size : SIZES) {
        for (const int64_t first : firsts) b->ArgPair(first, size);
    }
}

// Marking only sets bit 7, so the same board costs the same on every call; the
// counters are put back so that they never run toward overflow.
void BM_mark_purges(benchmark::State& state) {
    const int64_t fill = state.range(0);
    bench_game(g, static_cast<int32_t>(state.range(1)));
    fill_board(g, fill);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mark_purges(g));
        g.threat = 0;
        g.purges = 0;
        g.fall_interval = START_INTERVAL;
        benchmark::ClobberMemory();
    }
    state.SetLabel(fill_name(fill));
}
constexpr int64_t FILLS[] = {FILL_EMPTY, FILL_RANDOM, FILL_FULL};
BENCHMARK(BM_mark_purges)->Apply([](benchmark::internal::Benchmark* b) { each_at_every_size(b, FILLS); });

// A pass moves the cells, so every iteration starts again from the same board: the
// copy of its bytes is timed alone in BM_board_copy.
void BM_settle_pass(benchmark::State& state) {
    bench_game(g, static_cast<int32_t>(state.range(1)));
    fill_board(g, FILL_HALF);
    g.vector = static_cast<int32_t>(state.range(0));
    start = g;
    const size_t used = static_cast<size_t>(g.size * g.size);
    for (auto _ : state) {
        memcpy(g.cells, start.cells, used);
        benchmark::DoNotOptimize(settle_pass(g));
        benchmark::ClobberMemory();
    }
    state.SetLabel(vector_name(g.vector));
}
constexpr int64_t VECTORS[] = {VECTOR_NORTH, VECTOR_EAST, VECTOR_SOUTH, VECTOR_WEST};
BENCHMARK(BM_settle_pass)->Apply([](benchmark::internal::Benchmark* b) { each_at_every_size(b, VECTORS); });

void BM_board_copy(benchmark::State& state) {
    bench_game(g, static_cast<int32_t>(state.range(0)));
    fill_board(g, FILL_HALF);
    start = g;
    const size_t used = static_cast<size_t>(g.size * g.size);
    for (auto _ : state) {
        memcpy(g.cells, start.cells, used);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_board_copy)->Arg(32)->Arg(48)->Arg(64);

// One tick in a prepared state on the 64 board. Ticks that leave the cells alone
// restore only the other fields; ticks that write cells restore the whole record,
// whose copy BM_state_copy times alone.
struct TickCase {
    const char* name;
    bool writes_cells;
    void (*prepare)(GameState& g);
};

void put_piece_on_floor(GameState& s) {
    s.vector = VECTOR_SOUTH;
    while (piece_fits(s, s.piece_row + 1, s.piece_col)) s.piece_row += 1;
}

constexpr TickCase TICK_CASES[] = {
    {"active_countdown", false, [](GameState& s) { s.fall_countdown = 5; }},
    {"active_step",
     false,
     [](GameState& s) {
         s.vector = VECTOR_SOUTH;
         s.fall_countdown = 1;
     }},
    {"active_lock",
     true,
     [](GameState& s) {
         fill_board(s, FILL_RANDOM);
         for (int32_t i = 0; i < s.size * s.size / 2; ++i) s.cells[i] = 0;
         put_piece_on_floor(s);
         s.fall_countdown = 1;
     }},
    {"halt", false, [](GameState& s) { toggle_halt(s); }},
    {"overflow", false, [](GameState& s) { s.phase = PHASE_OVERFLOW; }},
    {"purge_countdown",
     false,
     [](GameState& s) {
         fill_board(s, FILL_FULL);
         mark_purges(s);
         s.phase = PHASE_PURGE;
         s.flash_ticks = FLASH_TICKS;
     }},
    {"purge_erase",
     true,
     [](GameState& s) {
         fill_board(s, FILL_FULL);
         mark_purges(s);
         s.phase = PHASE_PURGE;
         s.flash_ticks = 1;
     }},
    {"settle_moving",
     true,
     [](GameState& s) {
         fill_board(s, FILL_HALF);
         s.phase = PHASE_SETTLE;
     }},
    {"settle_done",
     true,
     [](GameState& s) {
         fill_board(s, FILL_RANDOM);
         s.vector = VECTOR_SOUTH;
         while (settle_pass(s)) {
         }
         s.phase = PHASE_SETTLE;
     }},
};

void restore_fields(GameState& to, const GameState& from) {
    to.threat = from.threat;
    to.purges = from.purges;
    to.fall_interval = from.fall_interval;
    to.fall_countdown = from.fall_countdown;
    to.flash_ticks = from.flash_ticks;
    to.piece_row = from.piece_row;
    to.piece_col = from.piece_col;
    to.piece_kind = from.piece_kind;
    to.piece_rot = from.piece_rot;
    to.piece_faction = from.piece_faction;
    to.phase = from.phase;
    to.phase_before_halt = from.phase_before_halt;
    to.vector = from.vector;
    to.vector_locked = from.vector_locked;
}

void BM_game_tick(benchmark::State& state) {
    const TickCase& c = TICK_CASES[state.range(0)];
    bench_game(g, 64);
    c.prepare(g);
    start = g;
    for (auto _ : state) {
        if (c.writes_cells) {
            g = start;
        } else {
            restore_fields(g, start);
        }
        game_tick(g);
        benchmark::ClobberMemory();
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_game_tick)->DenseRange(0, sizeof(TICK_CASES) / sizeof(TICK_CASES[0]) - 1);

void BM_state_copy(benchmark::State& state) {
    bench_game(g, 64);
    start = g;
    for (auto _ : state) {
        g = start;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_state_copy);

// From the spawn point to the floor of an empty board, the lock, its purge scan and the
// next spawn; the whole record is restored each time.
void BM_hard_drop(benchmark::State& state) {
    bench_game(g, static_cast<int32_t>(state.range(0)));
    g.vector = VECTOR_SOUTH;
    start = g;
    for (auto _ : state) {
        g = start;
        hard_drop(g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_hard_drop)->Arg(32)->Arg(48)->Arg(64);

}  // namespace
