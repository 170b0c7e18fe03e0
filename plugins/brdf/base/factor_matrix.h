// FactorMatrix, a small row-major float matrix, and factorNonNegative, the
// multiplicative-update factorisation M ~ W x H with non-negative factors
// that the measured BRDF's importance tables are built from.
#pragma once

#include <cstddef>
#include <vector>

namespace LUtils {

class TableRandom;

// rows x cols floats, row-major. A matrix with no entries is empty (0 x 0).
class FactorMatrix {
public:
  FactorMatrix() = default;
  FactorMatrix(int rows, int cols) { resize(rows, cols); }

  // Fresh storage of rows x cols zeros; empty unless rows x cols > 0.
  void resize(int rows, int cols);
  void release() { resize(0, 0); }
  int rows() const { return nRows; }
  int cols() const { return nCols; }
  float *row(int r) { return data.data() + std::size_t(r) * std::size_t(nCols); }
  const float *row(int r) const { return data.data() + std::size_t(r) * std::size_t(nCols); }
  float &at(int r, int c) { return row(r)[c]; }
  float at(int r, int c) const { return row(r)[c]; }

private:
  int nRows = 0;
  int nCols = 0;
  std::vector<float> data;
};

// a x b; empty when a's columns are not b's rows.
FactorMatrix multiply(const FactorMatrix &a, const FactorMatrix &b);

// Factors the non-negative n x m matrix m into w (n x k) and h (k x m) by
// alternating multiplicative updates started from uniform numbers of rng in
// [0, 1] (w first, then h, entry by entry). The h update is not divided by
// the column sums of w; the w update is divided by the row sums of h. Stops
// after maxRounds - 1 rounds or once no update factor of h and no change of
// w exceeds tolerance; returns the round it stopped at.
int factorNonNegative(const FactorMatrix &m, int k, float tolerance, int maxRounds, TableRandom &rng,
                      FactorMatrix &w, FactorMatrix &h);

} // namespace LUtils
