// FactorMatrix products and the non-negative factorisation: a matrix of
// known low rank is recovered, mismatched products are empty, and the start
// values follow the fixed generator so every build is the same.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plugins/brdf/base/factor_matrix.h"
#include "utils/math/table_random.h"

using namespace LUtils;

namespace {

FactorMatrix randomFactor(int rows, int cols, std::mt19937 &gen) {
  std::uniform_real_distribution<float> u(0.05f, 1.0f);
  FactorMatrix f(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) f.at(r, c) = u(gen);
  return f;
}

double frobeniusError(const FactorMatrix &a, const FactorMatrix &b) {
  double diff = 0.0, norm = 0.0;
  for (int r = 0; r < a.rows(); ++r)
    for (int c = 0; c < a.cols(); ++c) {
      const double d = double(a.at(r, c)) - double(b.at(r, c));
      diff += d * d;
      norm += double(a.at(r, c)) * double(a.at(r, c));
    }
  return std::sqrt(diff / norm);
}

TEST(FactorNonNegative, RecoversARandomRankTwoMatrix) {
  std::mt19937 gen(12345);
  const FactorMatrix m = multiply(randomFactor(64, 2, gen), randomFactor(2, 64, gen));
  ASSERT_EQ(m.rows(), 64);
  TableRandom rng;
  FactorMatrix w, h;
  const int rounds = factorNonNegative(m, 2, 1e-4f, 150, rng, w, h);
  EXPECT_GT(rounds, 1);
  EXPECT_LE(rounds, 150);
  ASSERT_EQ(w.rows(), 64);
  ASSERT_EQ(w.cols(), 2);
  ASSERT_EQ(h.rows(), 2);
  ASSERT_EQ(h.cols(), 64);
  for (const FactorMatrix *f : {&w, &h})
    for (int r = 0; r < f->rows(); ++r)
      for (int c = 0; c < f->cols(); ++c) EXPECT_GE(f->at(r, c), 0.0f);
  EXPECT_LT(frobeniusError(m, multiply(w, h)), 1e-2);
}

TEST(FactorNonNegative, StartsFromTheFixedGeneratorAndStopsAtTheRoundLimit) {
  FactorMatrix m(3, 2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) m.at(r, c) = float(r + c + 1);
  TableRandom rng(7), expected(7);
  FactorMatrix w, h;
  // One round allowed: no update runs, the factors are the start values,
  // w before h.
  EXPECT_EQ(factorNonNegative(m, 2, 1e-3f, 1, rng, w, h), 1);
  for (int p = 0; p < 3; ++p)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(w.at(p, j), float(expected.next()) / 32767.0f);
  for (int j = 0; j < 2; ++j)
    for (int s = 0; s < 2; ++s) EXPECT_EQ(h.at(j, s), float(expected.next()) / 32767.0f);
  EXPECT_EQ(factorNonNegative(m, 2, 1e-3f, 4, rng, w, h), 4);
}

TEST(FactorNonNegative, ProductsOfMismatchedShapesAreEmpty) {
  const FactorMatrix a(2, 3), b(2, 3);
  const FactorMatrix p = multiply(a, b);
  EXPECT_EQ(p.rows(), 0);
  EXPECT_EQ(p.cols(), 0);
  FactorMatrix e(0, 5);
  EXPECT_EQ(e.rows(), 0);
  EXPECT_EQ(e.cols(), 0);
}

} // namespace
