// The benchmarks' rounds: every step runs once a round, the order changes from round to round
// so that no step always comes first or always follows the same step, and the figures of the
// kept rounds are summed up as the tables print them.
#include "rounds.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(BenchRounds, EveryRoundRunsEveryStepOnce) {
  for (std::size_t steps = 1; steps <= 9; ++steps) {
    for (int round = 0; round < 40; ++round) {
      std::set<std::size_t> seen;
      for (std::size_t position = 0; position < steps; ++position) {
        const std::size_t step = bench::StepAt(steps, round, position);
        ASSERT_LT(step, steps);
        seen.insert(step);
      }
      EXPECT_EQ(seen.size(), steps) << steps << " steps, round " << round;
    }
  }
}

TEST(BenchRounds, EveryStepComesFirstOnceInAsManyRounds) {
  for (std::size_t steps = 2; steps <= 8; ++steps) {
    std::vector<int> first(steps, 0);
    for (int round = 0; round < static_cast<int>(steps); ++round) {
      ++first[bench::StepAt(steps, round, 0)];
    }
    for (std::size_t step = 0; step < steps; ++step) EXPECT_EQ(first[step], 1) << steps;
  }
}

// A start pays a little for the end of the program before it: over enough rounds each step
// follows more than one other.
TEST(BenchRounds, AStepDoesNotAlwaysFollowTheSameStep) {
  for (std::size_t steps : {3u, 5u, 7u, 8u}) {
    std::vector<std::set<std::size_t>> before(steps);
    for (int round = 0; round < static_cast<int>(steps * steps); ++round) {
      for (std::size_t position = 1; position < steps; ++position) {
        before[bench::StepAt(steps, round, position)].insert(
            bench::StepAt(steps, round, position - 1));
      }
    }
    for (std::size_t step = 0; step < steps; ++step) {
      EXPECT_GT(before[step].size(), 1u) << steps << " steps, step " << step;
    }
  }
}

TEST(BenchRounds, WarmUpRoundsAreMarkedAndEveryStepRunsInEachRound) {
  int warm = 0;
  int kept = 0;
  std::vector<int> runs(4, 0);
  bench::RunRounds(bench::RoundPlan{2, 3}, 4, [&](std::size_t step, int round, bool isKept) {
    EXPECT_EQ(isKept, round >= 2);
    (isKept ? kept : warm) += 1;
    ++runs[step];
  });
  EXPECT_EQ(warm, 8);
  EXPECT_EQ(kept, 12);
  for (int count : runs) EXPECT_EQ(count, 5);
}

TEST(BenchRounds, MediansSpreadsAndPairedFigures) {
  EXPECT_EQ(bench::Median({}), 0);
  EXPECT_EQ(bench::Median({3, 1, 2}), 2);
  EXPECT_EQ(bench::Median({4, 1, 3, 2}), 2.5);

  const bench::Spread spread = bench::SpreadOf({5, 1, 4, 2, 3});
  EXPECT_EQ(spread.count, 5u);
  EXPECT_EQ(spread.median, 3);
  EXPECT_EQ(spread.low, 2);
  EXPECT_EQ(spread.high, 4);
  EXPECT_EQ(bench::SpreadText(spread, "%.1f ms"),
            "the middle half of the 5 rounds lay between 2.0 ms and 4.0 ms");

  // Only the rounds both have; a ratio only where the second figure is above zero.
  EXPECT_EQ(bench::PairedDifferences({5, 7, 9}, {1, 2}), (std::vector<double>{4, 5}));
  EXPECT_EQ(bench::PairedRatios({6, 7, 8}, {3, 0, 2}), (std::vector<double>{2, 4}));
}

}  // namespace
