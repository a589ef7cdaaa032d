// The one way every section runs its rounds and sums them up: warm-up rounds whose figures are
// dropped, kept rounds whose figures count, the order of the steps changed from round to round,
// and medians, quartiles and per-round paired differences of what was kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct RoundPlan {
  int warmUps = 1;
  int kept = 9;
};

// The step that runs at `position` in `round` of a round of `steps` steps. The first step moves
// on by one each round, so that over `steps` rounds every step comes first once; the stride
// between neighbours, taken among the numbers prime to `steps`, changes every `steps` rounds, so
// that a step does not always follow the same one (each pays a little for the end of the one
// before it).
std::size_t StepAt(std::size_t steps, int round, std::size_t position);

// Runs every round of the plan: in each, every step once, in the round's order. `run` is called
// as run(step, round, kept), `kept` false in the warm-up rounds.
template <typename RunStep>
void RunRounds(const RoundPlan& plan, std::size_t steps, RunStep&& run) {
  for (int round = 0; round < plan.warmUps + plan.kept; ++round) {
    for (std::size_t position = 0; position < steps; ++position) {
      run(StepAt(steps, round, position), round, round >= plan.warmUps);
    }
  }
}

double Median(std::vector<double> values);

// The median and the middle half of a set of figures.
struct Spread {
  std::size_t count = 0;
  double median = 0;
  double low = 0;   // the first quartile
  double high = 0;  // the third quartile
};

Spread SpreadOf(std::vector<double> values);

// a[i] - b[i] and a[i] / b[i] for the rounds both have: figures measured in the same round.
std::vector<double> PairedDifferences(const std::vector<double>& a, const std::vector<double>& b);
std::vector<double> PairedRatios(const std::vector<double>& a, const std::vector<double>& b);

// "the middle half of the N rounds lay between L and H", each figure as `format` prints it.
std::string SpreadText(const Spread& spread, const char* format);

}  // namespace bench
