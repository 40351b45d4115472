// SPDX-License-Identifier: MIT
// Long random play on every board size, with the record's invariants checked after every step.
#include <cstdlib>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

// One scan of the cell array. The play loop takes a scan after each step and keeps the previous
// one, because the cells of a finished flash can only be counted from the scan made before they
// were erased.
struct CellCount {
    int32_t occupied;
    int32_t marked;
    int32_t odd_byte_at;  // the first byte that is no cell value, or -1
    int32_t stray_at;     // the first non-zero byte past size x size, or -1
};

// Walks all MAX_CELLS bytes rather than just the board, so that a write past size x size shows up
// as a stray. Strays are left out of `occupied` and `marked`, which describe the board alone.
CellCount count_cells(const GameState& g, const int32_t size) {
    CellCount n{0, 0, -1, -1};
    for (int32_t i = 0; i < MAX_CELLS; ++i) {
        const uint8_t b = g.cells[i];
        if (b == 0) continue;
        if (i >= size * size) {
            if (n.stray_at < 0) n.stray_at = i;
            continue;
        }
        const uint8_t faction = b & CELL_FACTION_MASK;
        // The mark may only sit on top of a faction, so a byte holding the mark with faction 0 is
        // odd too. An odd byte still counts as occupied below; invariants_hold reports it through
        // its index.
        if ((faction != 1 && faction != 2) || (b & ~(CELL_FACTION_MASK | CELL_MARK)) != 0) {
            if (n.odd_byte_at < 0) n.odd_byte_at = i;
        }
        ++n.occupied;
        n.marked += (b & CELL_MARK) != 0;
    }
    return n;
}

// Collects all violations into one string instead of stopping at the first, so a failing step
// shows the whole damage. An empty string means the record passed. `n` must be a scan of this same
// `g`, since its indexes are used to read the cells again.
testing::AssertionResult invariants_hold(const GameState& g, const int32_t size, const CellCount& n) {
    std::ostringstream bad;
    if (g.size != size) bad << "size " << g.size << "; ";
    if (g.piece_kind < 0 || g.piece_kind > 6) bad << "piece_kind " << g.piece_kind << "; ";
    if (g.piece_rot < 0 || g.piece_rot > 3) bad << "piece_rot " << g.piece_rot << "; ";
    if (g.piece_faction < 1 || g.piece_faction > 2) bad << "faction " << g.piece_faction << "; ";
    if (g.vector < 0 || g.vector > 3) bad << "vector " << g.vector << "; ";
    if (g.phase > PHASE_SETTLE) bad << "phase " << g.phase << "; ";
    if (g.fall_interval < MIN_INTERVAL || g.fall_interval > START_INTERVAL) {
        bad << "fall_interval " << g.fall_interval << "; ";
    }
    if (g.vector_locked > 1 || g.colorblind > 1 || g.help_shown > 1) bad << "a toggle not 0/1; ";
    if (g.purges < 0 || g.threat < THREAT_PER_GROUP * g.purges) {
        bad << "threat " << g.threat << " with purges " << g.purges << "; ";
    }

    // A halted game is judged by the phase it was halted in, since it must be able to carry on
    // from there. Only three phases can be halted: an overflow, or a halt within a halt, is
    // reported.
    uint32_t phase = g.phase;
    if (phase == PHASE_HALT) {
        phase = g.phase_before_halt;
        if (phase != PHASE_ACTIVE && phase != PHASE_PURGE && phase != PHASE_SETTLE) {
            bad << "paused from phase " << phase << "; ";
        }
    }
    if (phase == PHASE_ACTIVE) {
        if (!piece_fits(g, g.piece_row, g.piece_col)) bad << "the active piece does not fit; ";
        // The countdown is checked for an active piece only; in the other phases it may hold
        // whatever the last piece left.
        if (g.fall_countdown < 1 || g.fall_countdown > g.fall_interval) {
            bad << "fall_countdown " << g.fall_countdown << "; ";
        }
    }
    if (phase == PHASE_PURGE) {
        if (g.flash_ticks < 1 || g.flash_ticks > FLASH_TICKS) {
            bad << "flash_ticks " << g.flash_ticks << "; ";
        }
        // A flash needs at least one full run of marked cells. The else branch demands the
        // reverse: outside a flash, or a halt taken during one, no mark may remain.
        if (n.marked < PURGE_RUN) bad << "a flash over " << n.marked << " marked cells; ";
    } else if (n.marked != 0) {
        bad << n.marked << " marked cells in phase " << g.phase << "; ";
    }
    if (n.odd_byte_at >= 0) {
        bad << "cell byte " << int{g.cells[n.odd_byte_at]} << " at index " << n.odd_byte_at << "; ";
    }
    if (n.stray_at >= 0) {
        bad << "byte " << int{g.cells[n.stray_at]} << " past the board at index " << n.stray_at << "; ";
    }
    if (bad.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << bad.str();
}

// Threat grows by one per lock and by THREAT_PER_GROUP per purge, so taking the purge share away
// leaves the number of locks. At 10 a purge, threat 21 with 2 purges means 1 lock.
int32_t locks_so_far(const GameState& g) { return g.threat - THREAT_PER_GROUP * g.purges; }

enum Move {
    TICK,
    STRAFE_LEFT,
    STRAFE_RIGHT,
    MOVE_SCREEN,
    ROTATE,
    HARD_DROP,
    HALT,
    SHOW_HELP,
    DISMISS_HELP,
    VECTOR_LOCK,
    COLORBLIND,
    RESTART,
    INIT,
};

// Ticks dominate so that flashes and cascades run their course.
constexpr struct {
    Move move;
    int weight;
} MIX[] = {
    {TICK, 5000},
    {STRAFE_LEFT, 900},
    {STRAFE_RIGHT, 900},
    {MOVE_SCREEN, 1100},
    {ROTATE, 800},
    {HARD_DROP, 600},
    {HALT, 120},
    {SHOW_HELP, 50},
    {DISMISS_HELP, 150},
    {VECTOR_LOCK, 80},
    {COLORBLIND, 30},
    {RESTART, 1},
    {INIT, 1},
};
// Summed at compile time from the table, so changing a weight needs no second edit. The present
// weights add up to 9732, of which ticks are a little over half.
constexpr int mix_total() {
    int total = 0;
    for (const auto& m : MIX) total += m.weight;
    return total;
}
constexpr int MIX_TOTAL = mix_total();

// Subtracts each weight from the roll until the roll falls inside one. A roll of 5950 becomes 950
// after TICK and 50 after STRAFE_LEFT, which is below 900, so it picks STRAFE_RIGHT.
Move pick(std::mt19937& rng) {
    int roll = static_cast<int>(rng() % MIX_TOTAL);
    for (const auto& m : MIX) {
        if (roll < m.weight) return m.move;
        roll -= m.weight;
    }
    // Not reached, since the roll is below the sum of the weights; it gives the function a value
    // on every path.
    return TICK;
}

// Only MOVE_SCREEN draws from `rng` here and only INIT reads `wanted_size`. A change in the number
// of draws shifts all later moves of the same seed.
void play(GameState& g, const Move move, const int32_t wanted_size, std::mt19937& rng) {
    switch (move) {
    case TICK: game_tick(g); break;
    case STRAFE_LEFT: strafe_left(g); break;
    case STRAFE_RIGHT: strafe_right(g); break;
    // The braces give the two locals a scope of their own, as a later case label may not jump over
    // their initialisation. Each draw is -1, 0 or 1.
    case MOVE_SCREEN: {
        const int32_t drow = static_cast<int32_t>(rng() % 3) - 1;
        const int32_t dcol = static_cast<int32_t>(rng() % 3) - 1;
        move_screen(g, drow, dcol);
        break;
    }
    case ROTATE: rotate_piece(g); break;
    case HARD_DROP: hard_drop(g); break;
    case HALT: toggle_halt(g); break;
    case SHOW_HELP: show_help(g); break;
    case DISMISS_HELP: dismiss_help(g); break;
    case VECTOR_LOCK: toggle_vector_lock(g); break;
    case COLORBLIND: toggle_colorblind(g); break;
    case RESTART: game_restart(g); break;
    case INIT: game_init(g, wanted_size); break;
    }
}

TEST(RandomPlay, KeepsTheRecordSoundOnEveryBoardSize) {
    for (const int32_t size : {32, 48, 64, 41}) {
        SCOPED_TRACE(size);
        GameState g = new_game(size, VECTOR_SOUTH);
        // Pieces come from std::rand and moves from `rng`, so both need a fixed seed for a failing
        // step to be found again. The restart follows the srand so that the first piece is drawn
        // from the seeded sequence.
        std::srand(static_cast<unsigned>(size));
        game_restart(g);
        std::mt19937 rng(static_cast<unsigned>(size) * 7919u);
        bool seen[5] = {};
        int32_t games = 1;
        int32_t chains = 0;
        CellCount cells = count_cells(g, size);
        for (int step = 0; step < 60000; ++step) {
            Move move = pick(rng);
            // RESTART and INIT weigh 2 in 9732, so without this an ended game would sit for
            // thousands of steps. At one in eight, some other moves still get tried on the ended
            // game.
            if (g.phase == PHASE_OVERFLOW && rng() % 8 == 0) move = RESTART;
            const int32_t locks = locks_so_far(g);
            const CellCount before = cells;
            const uint32_t phase = g.phase;
            const int32_t purges = g.purges;

            play(g, move, size, rng);

            cells = count_cells(g, size);
            // Has to come before `seen` is indexed: a phase beyond PHASE_SETTLE fails here and
            // ends the test.
            ASSERT_TRUE(invariants_hold(g, size, cells)) << "step " << step << ", move " << move;
            seen[g.phase] = true;
            chains += phase == PHASE_SETTLE && g.phase == PHASE_PURGE;
            // A new game starts its own board and counters, so the comparisons with the previous
            // step below do not apply to it.
            if (move == RESTART || move == INIT) {
                ++games;
                continue;
            }
            const int32_t new_locks = locks_so_far(g) - locks;
            ASSERT_TRUE(new_locks == 0 || new_locks == 1) << "step " << step << ": " << new_locks;
            ASSERT_GE(g.purges, purges) << "step " << step;
            // Cells leave the board only on the step that ends a flash, and that step has already
            // cleared the marks, hence the count from `before`.
            const int32_t erased = phase == PHASE_PURGE && g.phase == PHASE_SETTLE ? before.marked : 0;
            // A lock adds the four cells of its piece. A lock that completes a run still adds
            // four, as the marked cells stay on the board until the flash is over.
            ASSERT_EQ(cells.occupied, before.occupied + 4 * new_locks - erased)
                << "step " << step << ", move " << move << ": cells appeared or vanished";
        }
        // The play must have gone everywhere the invariants are meant to be watched.
        for (int p = 0; p < 5; ++p) EXPECT_TRUE(seen[p]) << "the play never reached phase " << p;
        EXPECT_GT(chains, 0) << "the play never chained two purges";
        EXPECT_GT(games, 1) << "the play never started a second game";
    }
}

}  // namespace
