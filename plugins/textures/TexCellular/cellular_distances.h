// The feature-point search of the cellular texture: the per-instance table
// of how many points a cell holds, and the nearest-first walk that finds the
// three smallest squared distances.
#pragma once

#include <atomic>
#include <cstdint>

#include "utils/math/vector.h"
#include "utils/threads/locks.h"

namespace LumoTextures {

using LUtils::Vector;

// The cumulative Poisson probabilities of 0 to 10 points per cell at a
// density. Filled once by the first evaluation on any thread and read
// without a lock afterwards, so entry 0 is published last.
class CellCountTable {
public:
  CellCountTable() = default;
  CellCountTable(const CellCountTable &) = delete;
  CellCountTable &operator=(const CellCountTable &) = delete;

  // The table for density, filled on first use. The density of later calls
  // is not looked at until reset().
  const double *ready(float density);
  // Called while nothing evaluates: forgets a table filled for another
  // density, so a changed density reaches the next evaluation.
  void reset(float density);

private:
  static double lambdaOf(float density);

  std::atomic<double> first{-1.0};
  double entries[11] = {};
  double filledLambda = 0.0;
  LUtils::CriticalSection lock;
};

// The number of points, 1 to 9, of a cell whose draw is u in [0, 1).
int cellPointCount(const double *table, double u);

// Squared distances in cell units from p / size to the three nearest
// points, each times 1 / spread (10 for spread at or below 0). With chess,
// bits[i] is the chess bit of the point of distances[i].
struct CellularResult {
  double f[3];
  int bits[3];
};
CellularResult cellularDistances(const double *table, float size, float spread, bool chess, const Vector &p);

} // namespace LumoTextures
