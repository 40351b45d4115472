// SPDX-License-Identifier: MIT
// mark_purges over small boards: which cells it marks, what it returns and what it scores.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_picture.h"
#include "game/game.h"
#include "game_setup.h"

namespace {

std::string repeat(const char glyph, const int n) { return std::string(static_cast<size_t>(n), glyph); }

// A board before and after, with the return value and the scores. result counts a cell once for
// each run that marks it, so it can exceed the number of marked cells, and groups is result
// divided by eight.
struct PurgeCase {
    std::string name;
    int32_t size;
    std::string before;  // placed with its top-left corner at (row, col)
    int32_t row, col;
    std::string after;
    int32_t result;
    int32_t groups;
    // The defaults let the cases about marking leave out the speed-up values. One or two groups
    // from 0 purges do not reach the next multiple of 4.
    int32_t purges_before = 0;
    int32_t interval_before = START_INTERVAL;
    int32_t interval_after = START_INTERVAL;
};

std::vector<PurgeCase> purge_cases() {
    // The eight cells have consecutive indexes 28 to 35 but lie in two rows, so a walk that
    // ignored the row end would purge them.
    const std::string row_end_and_next_start = repeat('.', 28) + "1111/" + "1111" + repeat('.', 28);
    // Here the row end cuts 16 consecutive cells into runs of 12 and 4. Only eight cells are
    // marked, where a run across the end would give 16.
    const std::string twelve_to_the_end_then_four = repeat('.', 20) + repeat('1', 12) + "/" + "1111" + repeat('.', 28);
    // The 8 x 8 square shows the double count: eight rows and eight columns of eight give 128 from
    // 64 cells, so 16 groups. Purges go from 0 to 16, a multiple of 4, yet the interval drops by
    // just one, from 12 to 11. Going from 3 to 5 steps over 4 and leaves it at 12.
    return {
        {"seven in a row purge nothing", 32, "2222222", 5, 0, "2222222", 0, 0},
        {"thirteen leave their last five", 32, "1111111111111", 5, 3, "AAAAAAAA11111", 8, 1},
        {"sixteen are two groups", 32, repeat('2', 16), 5, 0, repeat('B', 16), 16, 2},
        {"two adjacent runs of the two factions", 32, "1111111122222222", 5, 0, "AAAAAAAABBBBBBBB", 16, 2},
        {"a gap or the other faction breaks a run",
         32,
         "1111.111/11112111/22221222",
         5,
         0,
         "1111.111/11112111/22221222",
         0,
         0},
        {"seven, the other faction, then nine",
         32,
         "11111112111111111",
         5,
         0,
         "1111111"
         "2"
         "AAAAAAAA1",
         8,
         1},
        {"four at a row's end and four at the next row's start",
         32,
         row_end_and_next_start,
         0,
         0,
         row_end_and_next_start,
         0,
         0},
        {"a run that reaches the last column ends there",
         32,
         twelve_to_the_end_then_four,
         0,
         0,
         repeat('.', 20) + repeat('A', 8) + "1111/" + "1111" + repeat('.', 28),
         8,
         1},
        {"ten in a column leave their bottom two", 32, "2/2/2/2/2/2/2/2/2/2", 20, 4, "B/B/B/B/B/B/B/B/2/2", 8, 1},
        {"a column run that reaches the last row ends there",
         32,
         "1/1/1/1/1/1/1/1/1",
         23,
         31,
         "A/A/A/A/A/A/A/A/1",
         8,
         1},
        {"a plus marks its crossing once and counts it twice",
         32,
         "...1..../...1..../...1..../11111111/...1..../...1..../...1..../...1....",
         7,
         4,
         "...A..../...A..../...A..../AAAAAAAA/...A..../...A..../...A..../...A....",
         16,
         2},
        {"a corner where a row run and a column run share a cell",
         32,
         "11111111/.......1/.......1/.......1/.......1/.......1/.......1/.......1",
         10,
         0,
         "AAAAAAAA/.......A/.......A/.......A/.......A/.......A/.......A/.......A",
         16,
         2},
        {"two stacked rows of eight", 32, "11111111/11111111", 30, 0, "AAAAAAAA/AAAAAAAA", 16, 2},
        {"an 8 x 8 square is sixteen groups and one speed-up",
         32,
         "11111111/11111111/11111111/11111111/11111111/11111111/11111111/11111111",
         0,
         0,
         "AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA/AAAAAAAA",
         128,
         16,
         0,
         12,
         11},
        {"a full row of a 64 board is eight groups", 64, repeat('1', 64), 10, 0, repeat('A', 64), 64, 8, 0, 12, 11},
        {"sixty-three in a row of a 64 board leave seven",
         64,
         repeat('2', 63) + ".",
         3,
         0,
         repeat('B', 56) + repeat('2', 7) + ".",
         56,
         7},
        {"purges 3 plus one group speeds up", 32, repeat('1', 8), 5, 0, repeat('A', 8), 8, 1, 3, 12, 11},
        {"purges 3 plus two groups passes 4 without a speed-up",
         32,
         repeat('1', 16),
         5,
         0,
         repeat('A', 16),
         16,
         2,
         3,
         12,
         12},
        {"purges 2 plus two groups lands on 4", 32, repeat('1', 16), 5, 0, repeat('A', 16), 16, 2, 2, 12, 11},
        {"purges 4 plus four groups lowers the interval once",
         32,
         repeat('2', 32),
         5,
         0,
         repeat('B', 32),
         32,
         4,
         4,
         12,
         11},
        {"the interval does not go below 3", 32, repeat('1', 8), 5, 0, repeat('A', 8), 8, 1, 3, 3, 3},
        {"the interval reaches 3 from 4", 32, repeat('1', 8), 5, 0, repeat('A', 8), 8, 1, 7, 4, 3},
        {"nothing marked leaves a multiple of 4 alone", 32, "1111111", 5, 0, "1111111", 0, 0, 4, 12, 12},
    };
}

TEST(MarkPurges, MarksWholeGroupsOfEightAndScoresThem) {
    for (const PurgeCase& c : purge_cases()) {
        // The result must be the same for all four vectors, as the marking does not depend on the
        // direction of the fall.
        for (const int32_t vector : {VECTOR_NORTH, VECTOR_EAST, VECTOR_SOUTH, VECTOR_WEST}) {
            SCOPED_TRACE(c.name + ", vector " + vector_name(vector));
            GameState g = new_game(c.size, vector);
            place(g, board(c.before), c.row, c.col);
            // A start value other than zero tells adding to the threat apart from overwriting it.
            g.threat = 3;
            g.purges = c.purges_before;
            g.fall_interval = c.interval_before;
            // The phase and the flash ticks are set so that the comparison of the whole record
            // shows mark_purges leaving both alone.
            g.phase = PHASE_ACTIVE;
            g.flash_ticks = 2;

            // Copied before the call and then edited to the expected result. Any field not changed
            // here has to come out as it went in.
            GameState want = snapshot(g);
            place(want, board(c.after), c.row, c.col);
            want.threat = 3 + THREAT_PER_GROUP * c.groups;
            want.purges = c.purges_before + c.groups;
            want.fall_interval = c.interval_after;

            EXPECT_EQ(mark_purges(g), c.result);
            // The record comparison covers the cells as well, but this one looks at the board by
            // itself and so tells a wrong mark from a wrong score.
            EXPECT_TRUE(board_is(g, board(c.after), c.row, c.col));
            EXPECT_TRUE(same_record(want, g));
        }
    }
}

// Every fourth purge lowers the interval by one, so nine steps at purges 4, 8 and so on up to 36
// lead from START_INTERVAL to MIN_INTERVAL.
TEST(MarkPurges, OneGroupAtATimeReachesTheFloorAtThirtySixPurges) {
    GameState g = new_game(32, VECTOR_SOUTH);
    for (int32_t purges = 1; purges <= 40; ++purges) {
        SCOPED_TRACE(purges);
        place(g, board("11111111"), 12, 3);
        ASSERT_EQ(mark_purges(g), 8);
        // mark_purges only marks cells and removes none, so the test empties the row itself before
        // the next round.
        place(g, board("........"), 12, 3);
        EXPECT_EQ(g.purges, purges);
        // The loop runs on to 40, the next multiple of 4 after the floor, to show that the
        // interval stops there.
        EXPECT_EQ(g.fall_interval, purges >= 36 ? MIN_INTERVAL : START_INTERVAL - purges / 4);
    }
    // Forty groups at THREAT_PER_GROUP each, which is 10 for every group.
    EXPECT_EQ(g.threat, 400);
}

}  // namespace
