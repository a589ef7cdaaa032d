// The rounds' order and the figures' medians and spreads.
#include "rounds.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace bench {

namespace {

// Ascending, and built by trial: 6 steps give 1 and 5, 5 steps give 1, 2, 3 and 4.
std::vector<std::size_t> StridesPrimeTo(std::size_t steps) {
  std::vector<std::size_t> strides;
  for (std::size_t stride = 1; stride < steps; ++stride) {
    if (std::gcd(stride, steps) == 1) strides.push_back(stride);
  }
  // With 0 or 1 steps the loop adds nothing; StepAt takes a remainder by this list's size, so it
  // must not be empty.
  if (strides.empty()) strides.push_back(1);
  return strides;
}

// Needs ascending values and a share from 0 to 1. Interpolates between neighbours: for ten values,
// share 0.25 falls at 2.25, giving 0.75 of sorted[2] plus 0.25 of sorted[3].
double Quantile(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0;
  const double at = share * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(at);
  // Share 1 lands on the last value, which has no neighbour above.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double weight = at - static_cast<double>(below);
  return sorted[below] * (1 - weight) + sorted[above] * weight;
}

}  // namespace

// A stride prime to the count visits each step once per round. With 5 steps, round 7 has stride 2
// and runs 2, 4, 1, 3, 0. The round must not be negative.
std::size_t StepAt(std::size_t steps, int round, std::size_t position) {
  if (steps <= 1) return 0;
  const std::vector<std::size_t> strides = StridesPrimeTo(steps);
  const std::size_t turn = static_cast<std::size_t>(round);
  const std::size_t stride = strides[(turn / steps) % strides.size()];
  return (turn + position * stride) % steps;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  spread.count = values.size();
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  spread.median = Median(values);
  spread.low = Quantile(values, 0.25);
  spread.high = Quantile(values, 0.75);
  return spread;
}

std::vector<double> PairedDifferences(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> differences;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) differences.push_back(a[i] - b[i]);
  return differences;
}

std::vector<double> PairedRatios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // A skipped pair shortens the result, so an index here may no longer be the round's number.
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return ratios;
}

// The format must take exactly one double; text beyond 63 characters is cut.
std::string SpreadText(const Spread& spread, const char* format) {
  char low[64];
  char high[64];
  std::snprintf(low, sizeof low, format, spread.low);
  std::snprintf(high, sizeof high, format, spread.high);
  return "the middle half of the " + std::to_string(spread.count) + " rounds lay between " +
         low + " and " + high;
}

}  // namespace bench
