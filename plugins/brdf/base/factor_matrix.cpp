// FactorMatrix and the non-negative factorisation.
#include "plugins/brdf/base/factor_matrix.h"

#include <cmath>

#include "utils/math/table_random.h"

namespace LUtils {

// Stores small float matrices and splits a non-negative matrix into two non-negative factors.
// factorNonNegative fills both factors with random numbers, then refines h and w in turn,
// rebuilding their product through multiply before each half-step. As updates only multiply by
// non-negative ratios, an entry that reaches zero stays zero.
void FactorMatrix::resize(int rows, int cols) {
  if (rows <= 0 || cols <= 0) {
    nRows = nCols = 0;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<float>().swap(data);
    return;
  }
  nRows = rows;
  nCols = cols;
  data.assign(size_t(rows) * size_t(cols), 0.0f);
}

FactorMatrix multiply(const FactorMatrix &a, const FactorMatrix &b) {
  FactorMatrix r;
  if (a.cols() != b.rows()) return r;
  r.resize(a.rows(), b.cols());
  for (int i = 0; i < a.rows(); ++i) {
    float *out = r.row(i);
    // With the column loop innermost, both rows are walked in storage order; this relies on resize
    // having zeroed the result.
    for (int p = 0; p < a.cols(); ++p) {
      const float x = a.at(i, p);
      const float *br = b.row(p);
      for (int j = 0; j < b.cols(); ++j) out[j] += x * br[j];
    }
  }
  return r;
}

namespace {

// The C runtime's rand() / 32767 on the generator of the fixed tables.
float unitDraw(TableRandom &rng) { return float(rng.next()) / 32767.0f; }

} // namespace

int factorNonNegative(const FactorMatrix &m, int k, float tolerance, int maxRounds, TableRandom &rng,
                      FactorMatrix &w, FactorMatrix &h) {
  const int n = m.rows(), cols = m.cols();
  // w and h must be other objects than m, because they are overwritten before m's entries are
  // read.
  w.resize(n, k);
  h.resize(k, cols);
  for (int p = 0; p < w.rows(); ++p)
    for (int j = 0; j < w.cols(); ++j) w.at(p, j) = unitDraw(rng);
  for (int j = 0; j < h.rows(); ++j)
    for (int s = 0; s < h.cols(); ++s) h.at(j, s) = unitDraw(rng);
  if (w.rows() == 0 || h.rows() == 0) return 1;

  int round = 1;
  bool changed = true;
  while (round < maxRounds && changed) {
    changed = false;
    FactorMatrix r = multiply(w, h);
    for (int j = 0; j < k; ++j)
      for (int s = 0; s < cols; ++s) {
        // q gathers the ratios of wanted to current product, weighted by w. For a 1 x 1 case with
        // m = 6, w = 0.5, h = 1, q is 12 x 0.5 = 6, so h becomes 6. Zero products are skipped to
        // avoid dividing by zero.
        float q = 0.0f;
        for (int p = 0; p < n; ++p)
          if (r.at(p, s) != 0.0f) q += m.at(p, s) / r.at(p, s) * w.at(p, j);
        h.at(j, s) *= q;
        if (std::fabs(q - 1.0f) > tolerance) changed = true;
      }
    const FactorMatrix old = w;
    // The product must be rebuilt with the new h. In the same case it is 3, q is 2 x 6 = 12 and
    // the row sum 6, so w doubles to 1 and the product reaches 6.
    r = multiply(w, h);
    for (int j = 0; j < k; ++j) {
      float rowSum = 0.0f;
      for (int s = 0; s < cols; ++s) rowSum += h.at(j, s);
      for (int p = 0; p < n; ++p) {
        float q = 0.0f;
        for (int s = 0; s < cols; ++s)
          if (r.at(p, s) != 0.0f) q += m.at(p, s) / r.at(p, s) * h.at(j, s);
        // A term whose row of h has died out contributes nothing more rather
        // than a 0/0.
        w.at(p, j) = rowSum != 0.0f ? w.at(p, j) * (q / rowSum) : 0.0f;
        // This tests the absolute change of w, while h is tested by how far its factor is from 1.
        if (std::fabs(w.at(p, j) - old.at(p, j)) > tolerance) changed = true;
      }
    }
    ++round;
  }
  // Counting starts at 1, so the result is one more than the number of rounds run.
  return round;
}

} // namespace LUtils
