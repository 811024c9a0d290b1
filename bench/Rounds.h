// Shared by the benchmarks: the median of timed rounds and their spread,
// printed as "median [lower quartile-upper quartile]".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The q-quantile of `v` (0 <= q <= 1) by nearest rank; q = 0.5 is the middle
// element of an odd count, as the medians printed so far were.
inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)))];
}

inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

// "[q1-q3]" of `v` times `scale`, each printed with `format` (e.g. "%.1f").
inline std::string Spread(const std::vector<double>& v, double scale = 1, const char* format = "%.2f") {
  char a[32], b[32];
  std::snprintf(a, sizeof a, format, Quantile(v, 0.25) * scale);
  std::snprintf(b, sizeof b, format, Quantile(v, 0.75) * scale);
  return std::string("[") + a + "-" + b + "]";
}

// Round-by-round ratios theirs[i] / ours[i] of interleaved rounds, over the
// rounds both sides ran.
inline std::vector<double> Ratios(const std::vector<double>& theirs, const std::vector<double>& ours) {
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(theirs.size(), ours.size()); ++i) r.push_back(theirs[i] / ours[i]);
  return r;
}

}  // namespace bench
