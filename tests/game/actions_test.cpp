// SPDX-License-Identifier: MIT
// The player actions: what each does where it applies, and that a refused one changes nothing.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

// A T at (10, 10) falling south with room to move and turn, in the phase named.
struct Situation {
    const char* name;
    // Fills a default-constructed record. All the situations pass through falling_t, which assigns
    // a whole new game before the phase is changed.
    std::function<void(GameState&)> enter;
};

// The countdown (5) differs from the interval (9), so a soft drop that restarts the countdown
// shows up in the record, and so does an action that restarts it by mistake.
void falling_t(GameState& g) {
    g = new_game(32, VECTOR_SOUTH);
    place(g, board("12"), 0, 0);
    set_piece(g, 2, 0, 10, 10);
    g.fall_interval = 9;
    g.fall_countdown = 5;
}

// The phase and flash_ticks are set by hand over a marked bottom row, so no real purge has to be
// played out to get here. The falling T is still in the record, which lets a wrongly accepted move
// show.
void purging(GameState& g) {
    falling_t(g);
    place(g, board("AAAAAAAA"), 31, 0);
    g.phase = PHASE_PURGE;
    g.flash_ticks = 3;
}

// Puts loose cells at (27, 20) and (29, 20) with gaps beneath them, as a settle would find them,
// and sets the phase directly.
void settling(GameState& g) {
    falling_t(g);
    place(g, board("2/./1"), 27, 20);
    g.phase = PHASE_SETTLE;
}

// The paused situations go through toggle_halt itself instead of setting PHASE_HALT, so
// phase_before_halt holds the phase that the resume in ACTIONS is expected to restore.
const Situation SITUATIONS[] = {
    {"active", falling_t},
    {"paused while active",
     [](GameState& g) {
         falling_t(g);
         toggle_halt(g);
     }},
    {"purge", purging},
    {"paused in a purge",
     [](GameState& g) {
         purging(g);
         toggle_halt(g);
     }},
    {"settle", settling},
    {"paused in a settle",
     [](GameState& g) {
         settling(g);
         toggle_halt(g);
     }},
    {"overflow",
     [](GameState& g) {
         falling_t(g);
         g.phase = PHASE_OVERFLOW;
     }},
};

// The condition under which an action is expected to work; applies() turns it into a test of the
// phase and the help flag.
enum class Guard { PIECE, HALT, NONE };

// run is the call under test and effect edits a copy of the earlier record into the expected one.
// A null effect, as hard_drop has, means the result is not predicted field by field and the test
// looks at the threat instead.
struct Action {
    const char* name;
    std::function<void(GameState&)> run;
    Guard guard;
    // The record after the action where it applies.
    std::function<void(GameState&)> effect;
};

// Models the restart a soft drop causes: in these situations the countdown goes from 5 back to 9.
void refresh_countdown(GameState& g) { g.fall_countdown = g.fall_interval; }

// Expected effects assume the falling T of falling_t, with free cells around it and south as its
// vector. A diagonal request moves the piece across the vector and drops the part along it, so
// down and right changes the column and leaves row and countdown alone.
const Action ACTIONS[] = {
    {"strafe_left", strafe_left, Guard::PIECE, [](GameState& g) { g.piece_col -= 1; }},
    {"strafe_right", strafe_right, Guard::PIECE, [](GameState& g) { g.piece_col += 1; }},
    {"move_screen down: soft drop",
     [](GameState& g) { move_screen(g, 1, 0); },
     Guard::PIECE,
     [](GameState& g) {
         g.piece_row += 1;
         refresh_countdown(g);
     }},
    {"move_screen right",
     [](GameState& g) { move_screen(g, 0, 1); },
     Guard::PIECE,
     [](GameState& g) { g.piece_col += 1; }},
    {"move_screen left",
     [](GameState& g) { move_screen(g, 0, -1); },
     Guard::PIECE,
     [](GameState& g) { g.piece_col -= 1; }},
    {"move_screen down and right",
     [](GameState& g) { move_screen(g, 1, 1); },
     Guard::PIECE,
     [](GameState& g) { g.piece_col += 1; }},
    {"move_screen up, against the vector",
     [](GameState& g) { move_screen(g, -1, 0); },
     Guard::PIECE,
     [](GameState&) {}},
    {"rotate_piece", rotate_piece, Guard::PIECE, [](GameState& g) { g.piece_rot = 1; }},
    {"hard_drop", hard_drop, Guard::PIECE, nullptr},
    {"toggle_halt",
     toggle_halt,
     Guard::HALT,
     [](GameState& g) {
         // Resuming restores the phase and leaves phase_before_halt as it was; pausing saves the
         // phase first, since the next assignment overwrites it.
         if (g.phase == PHASE_HALT) {
             g.phase = g.phase_before_halt;
         } else {
             g.phase_before_halt = g.phase;
             g.phase = PHASE_HALT;
         }
     }},
    {"toggle_colorblind", toggle_colorblind, Guard::NONE, [](GameState& g) { g.colorblind = !g.colorblind; }},
    {"toggle_vector_lock", toggle_vector_lock, Guard::NONE, [](GameState& g) { g.vector_locked = !g.vector_locked; }},
    {"show_help", show_help, Guard::NONE, [](GameState& g) { g.help_shown = 1; }},
    {"dismiss_help", dismiss_help, Guard::NONE, [](GameState& g) { g.help_shown = 0; }},
};

// Takes the record from before the action, because hard_drop and toggle_halt can change the very
// phase being asked about. Of the situations, PIECE holds just in the unpaused active one with the
// help down, while HALT also holds in purges, settles and pauses.
bool applies(const Guard guard, const GameState& g) {
    switch (guard) {
    case Guard::PIECE: return g.phase == PHASE_ACTIVE && !g.help_shown;
    case Guard::HALT: return g.phase != PHASE_OVERFLOW && !g.help_shown;
    case Guard::NONE: return true;
    }
    return false;
}

// Runs the full product: 7 situations, help down and up, and 14 actions make 196 combinations. A
// new situation or action is therefore checked against all the others, and needs a correct guard
// and effect to pass.
TEST(Actions, EachActsWhereItAppliesAndChangesNothingElsewhere) {
    for (const Situation& s : SITUATIONS) {
        for (const bool help : {false, true}) {
            for (const Action& a : ACTIONS) {
                SCOPED_TRACE(std::string(a.name) + ", " + s.name + (help ? ", help up" : ""));
                GameState g;
                s.enter(g);
                // Set after enter, because toggle_halt is refused while the help is up and the
                // paused situations would otherwise not be paused; falling_t would also overwrite
                // the flag with its new game.
                g.help_shown = help;
                const GameState before = snapshot(g);
                a.run(g);
                if (!applies(a.guard, before)) {
                    EXPECT_TRUE(same_record(before, g)) << "refused";
                    continue;
                }
                // The T has a clear way to the bottom and completes no run, so locking it adds
                // exactly 1 to the threat. The rest of the record now describes a newly drawn
                // piece and is not compared.
                if (!a.effect) {
                    EXPECT_EQ(g.threat, before.threat + 1) << "the piece locked";
                    continue;
                }
                GameState want = snapshot(before);
                a.effect(want);
                EXPECT_TRUE(same_record(want, g));
            }
        }
    }
}

struct StrafeCase {
    const char* name;
    int32_t vector;
    bool left;
    int32_t drow, dcol;
};

// Left and right are tied to the screen, not to the way the piece falls: left is the lower column
// for north and south and the lower row for east and west. Turning from south to north does not
// swap them.
const StrafeCase STRAFE_CASES[] = {
    {"north, left is a column left", VECTOR_NORTH, true, 0, -1},
    {"north, right is a column right", VECTOR_NORTH, false, 0, 1},
    {"south, left is a column left", VECTOR_SOUTH, true, 0, -1},
    {"south, right is a column right", VECTOR_SOUTH, false, 0, 1},
    {"east, left is a row up", VECTOR_EAST, true, -1, 0},
    {"east, right is a row down", VECTOR_EAST, false, 1, 0},
    {"west, left is a row up", VECTOR_WEST, true, -1, 0},
    {"west, right is a row down", VECTOR_WEST, false, 1, 0},
};

TEST(Strafe, MovesAcrossTheVectorAndStopsAtCellsAndEdges) {
    for (const StrafeCase& c : STRAFE_CASES) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, c.vector);
        // Kind 1 at turn 0 covers its pivot and the cells to the right, below and diagonally below
        // right, here rows 10 to 11 and columns 10 to 11.
        set_piece(g, 1, 0, 10, 10);
        GameState want = snapshot(g);
        want.piece_row += c.drow;
        want.piece_col += c.dcol;
        c.left ? strafe_left(g) : strafe_right(g);
        ASSERT_TRUE(same_record(want, g));

        // The O now covers the 2 x 2 block at its pivot; put a cell just past it.
        const int32_t blocker_row = g.piece_row + (c.drow > 0 ? 2 : c.drow);
        const int32_t blocker_col = g.piece_col + (c.dcol > 0 ? 2 : c.dcol);
        place(g, board("2"), blocker_row, blocker_col);
        const GameState blocked = snapshot(g);
        c.left ? strafe_left(g) : strafe_right(g);
        EXPECT_TRUE(same_record(blocked, g)) << "blocked by a cell";

        GameState edge = new_game(32, c.vector);
        // On a board of 32 a two-cell-wide O has its last legal pivot at 30, covering 30 and 31,
        // and its first at 0. The axis that does not move stays at 10, away from the edges.
        const int32_t edge_row = c.drow < 0 ? 0 : c.drow > 0 ? 30 : 10;
        const int32_t edge_col = c.dcol < 0 ? 0 : c.dcol > 0 ? 30 : 10;
        set_piece(edge, 1, 0, edge_row, edge_col);
        const GameState at_edge = snapshot(edge);
        c.left ? strafe_left(edge) : strafe_right(edge);
        EXPECT_TRUE(same_record(at_edge, edge)) << "blocked by the edge";
    }
}

// drow and dcol are what is asked of move_screen; want_drow and want_dcol are how far the pivot
// should really travel.
struct MoveCase {
    const char* name;
    int32_t vector;
    int32_t drow, dcol;
    int32_t want_drow, want_dcol;
    bool soft_drop;
};

// A step along the vector soft-drops when it comes alone, a step against it is ignored, and a step
// across it wins over either. With east, down and right gives one row down and no drop.
const MoveCase MOVE_CASES[] = {
    {"south: down soft-drops", VECTOR_SOUTH, 1, 0, 1, 0, true},
    {"south: up does nothing", VECTOR_SOUTH, -1, 0, 0, 0, false},
    {"south: left moves left", VECTOR_SOUTH, 0, -1, 0, -1, false},
    {"south: down and right move right only", VECTOR_SOUTH, 1, 1, 0, 1, false},
    {"south: up and left move left only", VECTOR_SOUTH, -1, -1, 0, -1, false},
    {"north: up soft-drops", VECTOR_NORTH, -1, 0, -1, 0, true},
    {"north: down does nothing", VECTOR_NORTH, 1, 0, 0, 0, false},
    {"north: right moves right", VECTOR_NORTH, 0, 1, 0, 1, false},
    {"north: up and left move left only", VECTOR_NORTH, -1, -1, 0, -1, false},
    {"east: right soft-drops", VECTOR_EAST, 0, 1, 0, 1, true},
    {"east: left does nothing", VECTOR_EAST, 0, -1, 0, 0, false},
    {"east: up moves a row up", VECTOR_EAST, -1, 0, -1, 0, false},
    {"east: down moves a row down", VECTOR_EAST, 1, 0, 1, 0, false},
    {"east: down and right move down only", VECTOR_EAST, 1, 1, 1, 0, false},
    {"west: left soft-drops", VECTOR_WEST, 0, -1, 0, -1, true},
    {"west: right does nothing", VECTOR_WEST, 0, 1, 0, 0, false},
    {"west: up and left move up only", VECTOR_WEST, -1, -1, -1, 0, false},
    {"no direction does nothing", VECTOR_SOUTH, 0, 0, 0, 0, false},
};

TEST(MoveScreen, SoftDropsAlongTheVectorMovesAcrossItAndIgnoresTheRest) {
    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, c.vector);
        set_piece(g, 2, 0, 10, 10);
        g.fall_interval = 9;
        g.fall_countdown = 5;
        GameState want = snapshot(g);
        want.piece_row += c.want_drow;
        want.piece_col += c.want_dcol;
        // A drop restarts the countdown at the interval; a sideways move must leave it at 5, or
        // strafing could hold a piece up.
        if (c.soft_drop) want.fall_countdown = 9;
        move_screen(g, c.drow, c.dcol);
        EXPECT_TRUE(same_record(want, g));
    }
}

TEST(MoveScreen, AMoveAcrossIntoACellIsRefused) {
    GameState g = new_game(32, VECTOR_EAST);
    set_piece(g, 2, 0, 10, 10);
    // The T covers (10, 9) to (10, 11) and (11, 10). With the vector east, down is a move across,
    // so the blocked step is refused and the piece does not lock.
    place(g, board("1"), 12, 10);  // just below the T's stem
    const GameState before = snapshot(g);
    move_screen(g, 1, 0);
    EXPECT_TRUE(same_record(before, g));
}

TEST(MoveScreen, ASoftDropThatLocksSetsTheCountdownOnlyForANewPiece) {
    const struct {
        const char* name;
        const char* picture;  // rows 30 and 31
        const char* spawn_blocker;
        uint32_t phase;
        int32_t countdown;
    } cases[] = {
        {"nothing purged: the new piece waits a full interval", "1111....", nullptr, PHASE_ACTIVE, 9},
        {"a purge: the countdown is left alone", "1111....", nullptr, PHASE_PURGE, 5},
        {"overflow: the countdown is left alone", "2121....", "1/2", PHASE_OVERFLOW, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, VECTOR_SOUTH);
        place(g, board(c.picture), 31, 0);
        // After a lock the next piece appears with its pivot on row 14, so cells at (14, 14) and
        // (15, 14) stand in its way and bring on the overflow.
        if (c.spawn_blocker) place(g, board(c.spawn_blocker), 14, 14);
        // An I over (31, 4) to (31, 7); faction 2 completes no run in the first case.
        set_piece(g, 0, 0, 31, 5, c.phase == PHASE_PURGE ? 1 : 2);
        g.fall_interval = 9;
        g.fall_countdown = 5;
        move_screen(g, 1, 0);
        EXPECT_EQ(g.phase, c.phase);
        EXPECT_EQ(g.fall_countdown, c.countdown);
        // A plain lock adds 1 to the threat, and a lock that starts a purge brings it to 11.
        EXPECT_EQ(g.threat, c.phase == PHASE_PURGE ? 11 : 1);
    }
}

TEST(RotatePiece, TurnsClockwiseAndKeepsTheOldTurnWhenBlocked) {
    const struct {
        const char* name;
        const char* picture;  // at (8, 8)
        int32_t kind, rot, row, col;
        int32_t want_rot;
    } cases[] = {
        {"a free T turns", ".", 2, 0, 10, 10, 1},
        {"the last turn wraps to 0", ".", 2, 3, 10, 10, 0},
        {"a cell where the stem would go", "...../..1../...../...../.....", 2, 0, 10, 10, 0},
        {"a cell beside the turned stem is no obstacle", "...../.1.1./...../...../.....", 2, 0, 10, 10, 1},
        {"an I lying on row 0 cannot stand up", ".", 0, 0, 0, 10, 0},
        {"an upright I at column 0 gets no kick", ".", 0, 1, 10, 0, 1},
        {"an upright I at column 2 has room", ".", 0, 1, 10, 2, 2},
        {"an O at column 0 cannot turn left of it", ".", 1, 0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, VECTOR_SOUTH);
        // A 5 x 5 picture placed at (8, 8) has its centre on the pivot (10, 10). The turned T
        // needs (9, 10), which the third case fills, but not (9, 9) or (9, 11), which the fourth
        // fills.
        place(g, board(c.picture), 8, 8);
        set_piece(g, c.kind, c.rot, c.row, c.col);
        GameState want = snapshot(g);
        want.piece_rot = c.want_rot;
        rotate_piece(g);
        EXPECT_TRUE(same_record(want, g));
    }
}

TEST(RotatePiece, TheSquareShiftsAsItTurnsAboutItsTopLeftCell) {
    // Indexed by turn modulo 4: entry 0 is the starting position, reached again after the fourth
    // turn.
    const char* turns[] = {
        "...../...../..11./..11./.....",
        "...../...../.11../.11../.....",
        "...../.11../.11../...../.....",
        "...../..11./..11./...../.....",
    };
    GameState g = new_game(32, VECTOR_SOUTH);
    set_piece(g, 1, 0, 10, 10);
    for (int32_t turn = 1; turn <= 4; ++turn) {
        SCOPED_TRACE(turn);
        rotate_piece(g);
        // The falling piece is not part of the board, so a copy is locked to make its cells
        // visible while g keeps the piece falling for the next turn.
        GameState drawn = snapshot(g);
        lock_piece(drawn);
        EXPECT_TRUE(board_is(drawn, board(turns[turn % 4]), 8, 8));
        EXPECT_EQ(g.piece_row, 10);
        EXPECT_EQ(g.piece_col, 10);
    }
}

TEST(HardDrop, LocksThePieceAtTheEdgeOrOnWhatItRestsOn) {
    const struct {
        const char* name;
        int32_t vector;
        const char* before;  // at (row, col)
        const char* after;
        int32_t row, col;
        int32_t kind, rot, piece_row, piece_col;
    } cases[] = {
        {"south to the bottom", VECTOR_SOUTH, ".", "222/.2.", 30, 9, 2, 0, 10, 10},
        {"north to the top", VECTOR_NORTH, ".", "222/.2.", 0, 9, 2, 0, 20, 10},
        {"east to the right edge", VECTOR_EAST, ".", "2222", 10, 28, 0, 0, 10, 5},
        {"west to the left edge", VECTOR_WEST, ".", "2222", 10, 0, 0, 0, 10, 25},
        {"south onto a stack", VECTOR_SOUTH, ".../.../.../.1./.2.", ".../222/.2./.1./.2.", 20, 9, 2, 0, 10, 10},
        {"already resting: one step locks it in place",
         VECTOR_SOUTH,
         ".../.../.1.",
         "222/.2./.1.",
         10,
         9,
         2,
         0,
         10,
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState g = new_game(32, c.vector);
        place(g, board(c.before), c.row, c.col);
        // Faction 2 tells the piece's cells apart from the 1 it lands on. In the stack case that 1
        // is at (23, 10), so the stem stops at row 22 and the bar at 21.
        set_piece(g, c.kind, c.rot, c.piece_row, c.piece_col, 2);
        g.fall_interval = 9;
        g.fall_countdown = 4;
        hard_drop(g);
        EXPECT_TRUE(board_is(g, board(c.after), c.row, c.col));
        EXPECT_EQ(g.threat, 1);
        EXPECT_EQ(g.phase, PHASE_ACTIVE);
        // No case starts or lands its piece with the pivot on row 14, so this shows that a new
        // piece has replaced the locked one.
        EXPECT_EQ(g.piece_row, 14);
        EXPECT_EQ(g.fall_countdown, 9) << "set by the new piece";
    }
}

TEST(HardDrop, IntoAPurgeLeavesTheCountdownAlone) {
    GameState g = new_game(32, VECTOR_WEST);
    place(g, board("2222"), 5, 0);
    set_piece(g, 0, 0, 5, 20, 2);
    g.fall_countdown = 4;
    hard_drop(g);
    EXPECT_TRUE(board_is(g, board("BBBBBBBB"), 5, 0));
    EXPECT_EQ(g.phase, PHASE_PURGE);
    EXPECT_EQ(g.fall_countdown, 4);
    EXPECT_EQ(g.threat, 11);
}

TEST(VectorLock, KeepsTheFallingPieceAndGivesTheNextOneItsVector) {
    GameState g = new_game(32, VECTOR_EAST);
    set_piece(g, 2, 0, 10, 10);
    toggle_vector_lock(g);
    EXPECT_EQ(g.vector, VECTOR_EAST);
    // The expected draws are taken first and the generator is seeded again right before the drop,
    // so hard_drop sees the same sequence. Any other use of rand in between would break the match.
    const std::vector<int> d = draws_after(8, 3);
    std::srand(8);
    hard_drop(g);
    EXPECT_EQ(g.vector, VECTOR_EAST);
    EXPECT_EQ(g.piece_kind, kind_of_draw(d[0]));
    EXPECT_EQ(g.piece_faction, faction_of_draw(d[1]));
    // The new piece uses d[0] for its kind and d[1] for its faction. Finding d[2] next proves that
    // just two numbers were consumed; a vector draw would have taken it.
    EXPECT_EQ(std::rand(), d[2]) << "no vector was drawn";
}

// The second toggle_halt comes while the help is up and must be refused. Dismissing the help
// leaves the phase alone, so the same call then ends the pause.
TEST(Help, ShownInAPauseAndDismissedLeavesThePause) {
    GameState g = new_game(32, VECTOR_SOUTH);
    toggle_halt(g);
    show_help(g);
    toggle_halt(g);
    EXPECT_EQ(g.phase, PHASE_HALT) << "the pause cannot end under the help";
    dismiss_help(g);
    EXPECT_EQ(g.help_shown, 0);
    EXPECT_EQ(g.phase, PHASE_HALT);
    toggle_halt(g);
    EXPECT_EQ(g.phase, PHASE_ACTIVE);
}

}  // namespace
