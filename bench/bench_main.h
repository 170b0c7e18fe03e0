// What the benchmarks share: the main (their own flags first, Google
// Benchmark's run with the rest, then the summary table they print), flag
// values, medians and clock readings.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

using BenchClock = std::chrono::steady_clock;

inline double secondsSince(BenchClock::time_point t) {
  return std::chrono::duration<double>(BenchClock::now() - t).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Whether `flag` starts with `name` (such as "--rounds="); `value` is then
// what follows.
inline bool flagValue(const char *flag, const char *name, const char *&value) {
  size_t n = std::strlen(name);
  if (std::strncmp(flag, name, n) != 0) return false;
  value = flag + n;
  return true;
}

// "--rounds=N" sets `rounds`; `own(flag)` answers true for another flag of
// the benchmark's own (and takes its value); what neither takes goes to
// Google Benchmark.
template <class Own> int runBenchmarks(int argc, char **argv, int &rounds, Own &&own, void (*summary)()) {
  std::vector<char *> rest;
  for (int i = 0; i < argc; i++) {
    const char *v;
    if (i > 0 && flagValue(argv[i], "--rounds=", v)) rounds = std::max(1, std::atoi(v));
    else if (i == 0 || !own(argv[i])) rest.push_back(argv[i]);
  }
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
