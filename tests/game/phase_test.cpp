// SPDX-License-Identifier: MIT
// Every transition of the phase machine, each made by the operation that owns it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

using Step = std::function<void(GameState&)>;

// One row of the table that transitions() builds and the test at the end runs. The runner applies
// enter, takes a snapshot, applies operate, then compares the phase and calls check.
struct Transition {
    std::string name;
    Step enter;    // builds the state before
    Step operate;  // the operation that makes the transition
    uint32_t phase;
    // The first argument is the snapshot taken between enter and operate, the second the state
    // after operate. A check that needs no comparison leaves the first unnamed.
    std::function<testing::AssertionResult(const GameState&, const GameState&)> check;
};

// Wraps a condition as an AssertionResult, so a failing check prints what went wrong and not just
// that a bool was false.
testing::AssertionResult holds(const bool ok, const std::string& what) {
    if (ok) return testing::AssertionSuccess();
    return testing::AssertionFailure() << what;
}

// A T falling south at (10, 10), one tick before its next step.
void falling(GameState& g) {
    // Assigns the whole record, so the setups below can start from an uninitialised GameState by
    // calling falling first.
    g = new_game(32, VECTOR_SOUTH);
    set_piece(g, 2, 0, 10, 10);
    // With a countdown of 1 a single game_tick reaches the step, so the tick can share a table
    // with the operations that move the piece at once.
    g.fall_countdown = 1;
}

// The same T resting on row 31 over a row that it completes.
void about_to_purge(GameState& g) {
    falling(g);
    // The gap in the picture lands on column 9, where the stem of the T comes to rest. The lock
    // then joins columns 2 to 16 into a run of 15, which is enough for one group of eight.
    place(g, board("1111111.1111111"), 31, 2);
    set_piece(g, 2, 0, 30, 9);
}

// The T resting on row 31 where it completes nothing.
void about_to_lock(GameState& g) {
    falling(g);
    set_piece(g, 2, 0, 30, 9);
}

// The T resting on row 31 with the spawn point taken.
void about_to_overflow(GameState& g) {
    about_to_lock(g);
    // Both cells are needed. At rotation 0 five of the shapes cover the pivot (14, 14), while J
    // and L leave it free but cover (15, 14) below it, so no kind of next piece has room.
    place(g, board("1/2"), 14, 14);
}

// Eight cells that already carry the mark, with one flash tick left. The phase is set by hand, so
// this start does not depend on a lock working. No other cell is occupied, so an empty board
// afterwards proves that the marked cells went.
void flashing(GameState& g) {
    falling(g);
    place(g, board("BBBBBBBB"), 31, 0);
    g.phase = PHASE_PURGE;
    g.flash_ticks = 1;
}

// Two loose cells with a gap between them, on rows 20 and 22, so both still have room to fall.
void settling(GameState& g) {
    falling(g);
    place(g, board("1/./2"), 20, 3);
    g.phase = PHASE_SETTLE;
}

// The eight cells lie on the last row and cannot fall. They are unmarked, so the tick has to find
// the run itself.
void settled_with_a_run(GameState& g) {
    falling(g);
    place(g, board("22222222"), 31, 10);
    g.phase = PHASE_SETTLE;
}

// The two cells stand on rows 30 and 31, so nothing can fall, and there is no run to mark. The
// only thing left to do is to bring in the next piece.
void settled(GameState& g) {
    falling(g);
    place(g, board("1/2"), 30, 3);
    g.phase = PHASE_SETTLE;
}

void settled_over_the_spawn_point(GameState& g) {
    falling(g);
    // Eighteen cells fill column 14 from row 14 down to row 31, so nothing can fall. The factions
    // alternate because a column of one faction would be a run and lead to a purge instead. The
    // top two cells block the spawn for every shape.
    place(g, board("1/2/1/2/1/2/1/2/1/2/1/2/1/2/1/2/1/2"), 14, 14);
    g.phase = PHASE_SETTLE;
}

// Besides the position, this requires a countdown refilled to the whole interval and a piece that
// fits where it stands.
testing::AssertionResult new_piece(const GameState&, const GameState& g) {
    return holds(g.piece_row == 14 && g.piece_col == 14 && g.piece_rot == 0 && g.fall_countdown == g.fall_interval &&
                     piece_fits(g, 14, 14),
                 "no fresh piece at the spawn point");
}

testing::AssertionResult moved_one_row(const GameState& before, const GameState& g) {
    return holds(g.piece_row == before.piece_row + 1 && g.piece_col == before.piece_col,
                 "the piece did not step one row");
}

testing::AssertionResult flash_started(const GameState&, const GameState& g) {
    return holds(g.flash_ticks == FLASH_TICKS && marked_cells(g) >= PURGE_RUN, "no fresh flash over marked cells");
}

// All starts use size 32, so the size test holds both for game_init with 32 and for game_restart,
// which is given no size. The help flag matters for the start that has the help up.
testing::AssertionResult new_game_state(const GameState& before, const GameState& g) {
    return holds(g.size == before.size && occupied_cells(g) == 0 && g.help_shown == 0 && g.threat == 0 && g.purges == 0,
                 "not a new game");
}

testing::AssertionResult board_kept(const GameState& before, const GameState& g) {
    // Compares the whole array and not just the part that the board size uses, so a stray write
    // past the last row shows as well.
    return holds(std::equal(before.cells, before.cells + MAX_CELLS, g.cells), "the board changed");
}

testing::AssertionResult locked_without_room(const GameState& before, const GameState& g) {
    // Four more occupied cells show that the piece was written before the spawn failed, and the
    // threat rises by one for a lock that purges nothing.
    return holds(occupied_cells(g) == occupied_cells(before) + 4 && g.threat == before.threat + 1 &&
                     g.piece_row == 14 && g.piece_col == 14 && !piece_fits(g, 14, 14),
                 "not the lock of the piece followed by a spawn without room");
}

// Chains two setups, a before b. The lambda holds copies of both, so the result stays usable after
// the arguments are gone.
Step after(const Step& a, const Step& b) {
    return [a, b](GameState& g) {
        a(g);
        b(g);
    };
}

// One row down the screen is also one step along the fall here, since every setup uses
// VECTOR_SOUTH.
const Step soft_drop = [](GameState& g) { move_screen(g, 1, 0); };

std::vector<Transition> transitions() {
    std::vector<Transition> t;

    // A new game must be reachable from any of these states, so each one is paired below with both
    // game_init and game_restart.
    const struct {
        const char* name;
        Step enter;
    } starts[] = {
        {"active", falling},
        {"halt", after(falling, toggle_halt)},
        {"overflow",
         [](GameState& g) {
             about_to_overflow(g);
             // The piece cannot move, so this step locks it and the spawn that follows finds no
             // room.
             step_piece(g);
         }},
        {"purge", flashing},
        {"settle", settling},
        {"settle with the help up", after(settling, show_help)},
    };
    for (const auto& s : starts) {
        // The std::string is needed because two C strings cannot be joined with +.
        t.push_back({std::string(s.name) + " -> active by game_init",
                     s.enter,
                     [](GameState& g) { game_init(g, 32); },
                     PHASE_ACTIVE,
                     new_game_state});
        t.push_back(
            {std::string(s.name) + " -> active by game_restart", s.enter, game_restart, PHASE_ACTIVE, new_game_state});
    }

    // Operations that move a free piece by a single row. hard_drop is listed with the locks
    // instead, as it does not stop after one row.
    const struct {
        const char* name;
        Step operate;
    } gravity[] = {
        {"game_tick", game_tick},
        {"a soft drop", soft_drop},
        {"step_piece", [](GameState& g) { step_piece(g); }},
    };
    for (const auto& s : gravity) {
        t.push_back({std::string("active -> active, one row down, by ") + s.name,
                     falling,
                     s.operate,
                     PHASE_ACTIVE,
                     moved_one_row});
    }

    const struct {
        const char* name;
        Step operate;
    } locks[] = {
        {"game_tick", game_tick},
        {"a soft drop", soft_drop},
        {"hard_drop", hard_drop},
        {"step_piece", [](GameState& g) { step_piece(g); }},
    };
    // Each way to lock runs against the three outcomes: a run completed, room for the next piece,
    // and no room for it.
    for (const auto& s : locks) {
        t.push_back({std::string("active -> purge on a lock that marks, by ") + s.name,
                     about_to_purge,
                     s.operate,
                     PHASE_PURGE,
                     flash_started});
        t.push_back({std::string("active -> active with the next piece, by ") + s.name,
                     about_to_lock,
                     s.operate,
                     PHASE_ACTIVE,
                     new_piece});
        t.push_back({std::string("active -> overflow when the next piece has no room, by ") + s.name,
                     about_to_overflow,
                     s.operate,
                     PHASE_OVERFLOW,
                     locked_without_room});
    }

    t.push_back(
        {"purge -> settle on the last flash tick",
         flashing,
         game_tick,
         PHASE_SETTLE,
         [](const GameState&, const GameState& g) { return holds(occupied_cells(g) == 0, "marked cells left"); }});
    // One tick moves both cells one row, from rows 20 and 22 to rows 21 and 23, so the gap between
    // them stays.
    t.push_back({"settle -> settle while something moves",
                 settling,
                 game_tick,
                 PHASE_SETTLE,
                 [](const GameState&, const GameState& g) { return board_is(g, board("./1/./2"), 20, 3); }});
    t.push_back({"settle -> purge when the settled board holds a run",
                 settled_with_a_run,
                 game_tick,
                 PHASE_PURGE,
                 flash_started});
    t.push_back({"settle -> active when nothing is left to do", settled, game_tick, PHASE_ACTIVE, new_piece});
    t.push_back({"settle -> overflow when the next piece has no room",
                 settled_over_the_spawn_point,
                 game_tick,
                 PHASE_OVERFLOW,
                 board_kept});

    const struct {
        const char* name;
        Step enter;
        uint32_t phase;
    } pausable[] = {
        {"active", falling, PHASE_ACTIVE},
        {"purge", flashing, PHASE_PURGE},
        {"settle", settling, PHASE_SETTLE},
    };
    for (const auto& s : pausable) {
        // A copy of the phase, captured by value below. The checks run after this function has
        // returned, when a reference into the local array would dangle.
        const uint32_t left = s.phase;
        t.push_back({std::string(s.name) + " -> halt by toggle_halt",
                     s.enter,
                     toggle_halt,
                     PHASE_HALT,
                     [left](const GameState& before, const GameState& g) {
                         // Starting from the snapshot and changing two fields means that a halt
                         // may touch nothing else in the record.
                         GameState want = snapshot(before);
                         want.phase = PHASE_HALT;
                         want.phase_before_halt = left;
                         return same_record(want, g);
                     }});
        t.push_back({std::string("halt -> ") + s.name + " by toggle_halt",
                     after(s.enter, toggle_halt),
                     toggle_halt,
                     s.phase,
                     [left](const GameState& before, const GameState& g) {
                         // The snapshot is taken after the first toggle, so phase_before_halt
                         // already holds the old phase and has to keep it on resume.
                         GameState want = snapshot(before);
                         want.phase = left;
                         return same_record(want, g);
                     }});
    }
    return t;
}

TEST(PhaseMachine, EveryTransitionByItsOwnOperation) {
    for (const Transition& tr : transitions()) {
        SCOPED_TRACE(tr.name);
        GameState g;
        tr.enter(g);
        // Must come after enter and before operate, since the checks measure the change against
        // it.
        const GameState before = snapshot(g);
        tr.operate(g);
        EXPECT_EQ(g.phase, tr.phase);
        EXPECT_TRUE(tr.check(before, g));
    }
}

}  // namespace
