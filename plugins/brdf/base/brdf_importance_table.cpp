// The measured BRDF's importance tables: their build and their sampling.
#include "plugins/brdf/base/brdf_importance_table.h"

#include <algorithm>
#include <cmath>

namespace LUtils {

namespace {

// Turns a measured BRDF into lookup tables and draws light directions from them, favouring those
// where it is bright. The build samples the lobe into a matrix of lobe cells by view cells,
// factors that into view terms, then factors each term's half part into theta and phi parts with
// running sums. Sampling picks one term by its weight for the view, draws both lobe coordinates
// from that term's sums and reports the density of the whole mixture. Both steps must number terms
// as j * halfTerms + k and views as i * viewPhiRes + j. The lobe is kept by pointer, so it has to
// outlive the tables.
constexpr int kFactorRounds = 150;
constexpr float kEmptyTotal = 1e-6f;
constexpr uint32_t kFactorSeed = 1;

// The clamp keeps the closed upper end inside the table: x = 8.0 with n = 8 gives 7, and a
// negative x gives 0.
int clampIndex(float x, int n) { return std::min(n - 1, std::max(0, int(std::floor(x)))); }

} // namespace

void BRDFImportanceTable::build(HalfVectorLobe &l, int a, int b, int c, int d, int e, int f) {
  thetaFactors.clear();
  phiFactors.clear();
  thetaCdf.clear();
  phiCdf.clear();
  termWeights.clear();
  l.fitExponent();
  lobe = &l;
  viewThetaRes = std::max(1, a);
  viewPhiRes = std::max(1, b);
  halfThetaRes = std::max(1, c);
  halfPhiRes = std::max(1, d);
  viewTerms = std::max(1, e);
  halfTerms = std::max(1, f);
  termCount = viewTerms * halfTerms;
  rng.seed(kFactorSeed);

  FactorMatrix m(halfThetaRes * halfPhiRes, viewThetaRes * viewPhiRes);
  double best = 0.0;
  for (int i = 0; i < viewThetaRes; ++i)
    for (int j = 0; j < viewPhiRes; ++j) {
      ViewCoords view;
      view.c = (float(i) + 0.5f) / float(viewThetaRes);
      view.phi = (float(j) + 0.5f) / float(viewPhiRes);
      double sum = 0.0;
      int count = 0;
      for (int q = 0; q < halfThetaRes; ++q)
        for (int k = 0; k < halfPhiRes; ++k) {
          LobeCoords lc;
          lc.u1 = (float(q) + 0.5f) / float(halfThetaRes);
          lc.u2 = (float(k) + 0.5f) / float(halfPhiRes);
          bool valid = false;
          const Color col = l.resampledValue(lc, view, valid);
          float x = std::max(col.r, std::max(col.g, col.b));
          // One infinite or NaN cell would spread through the factorisation, so it counts as
          // black.
          if (!std::isfinite(x)) x = 0.0f;
          // Views are columns and lobe cells are rows with theta running fastest; the unpacking of
          // w below relies on the same order.
          m.at(k * halfThetaRes + q, i * viewPhiRes + j) = x;
          if (valid) {
            sum += x;
            ++count;
          }
        }
      if (count > 0) best = std::max(best, sum / count);
    }

  FactorMatrix w;
  factorNonNegative(m, viewTerms, tolerance, kFactorRounds, rng, w, viewWeights);
  thetaFactors.resize(size_t(viewTerms));
  phiFactors.resize(size_t(viewTerms));
  thetaCdf.assign(size_t(termCount), std::vector<float>(size_t(halfThetaRes) + 1, 0.0f));
  phiCdf.assign(size_t(termCount), std::vector<float>(size_t(halfPhiRes) + 1, 0.0f));
  termWeights.assign(size_t(termCount), 0.0f);
  for (int j = 0; j < viewTerms; ++j) {
    FactorMatrix p(halfThetaRes, halfPhiRes);
    for (int q = 0; q < halfThetaRes; ++q)
      for (int k = 0; k < halfPhiRes; ++k) p.at(q, k) = w.at(k * halfThetaRes + q, j);
    factorNonNegative(p, halfTerms, tolerance, kFactorRounds, rng, thetaFactors[size_t(j)], phiFactors[size_t(j)]);
    const FactorMatrix &tf = thetaFactors[size_t(j)];
    const FactorMatrix &pf = phiFactors[size_t(j)];
    for (int k = 0; k < halfTerms; ++k) {
      const size_t t = size_t(j * halfTerms + k);
      for (int q = 0; q < halfThetaRes; ++q) thetaCdf[t][size_t(q) + 1] = thetaCdf[t][size_t(q)] + tf.at(q, k);
      for (int n = 0; n < halfPhiRes; ++n) phiCdf[t][size_t(n) + 1] = phiCdf[t][size_t(n)] + pf.at(k, n);
      // This sum equals the theta total times the phi total: factors {1, 3} and {2, 2} give 4 * 4
      // = 16. Times a view weight, it is the term's share of that view.
      float mass = 0.0f;
      for (int q = 0; q < halfThetaRes; ++q)
        for (int n = 0; n < halfPhiRes; ++n) mass += tf.at(q, k) * pf.at(k, n);
      termWeights[t] = mass;
    }
  }
  normalisation = best > 0.0 ? float(1.0 / best) : 0.0f;
}

// Inverts a running sum, which need not end at 1. With sums 0, 1, 1, 4 and s = 0.25, x is 1, the
// search passes over the empty middle cell, bin becomes 2 and the result is 2/3. A row without
// mass is drawn uniformly instead.
float BRDFImportanceTable::drawFrom(const float *cdf, int cells, float s, int &bin) {
  const float total = cdf[cells];
  const float x = s * total;
  if (!(x < total) && total < kEmptyTotal) {
    bin = clampIndex(s * float(cells), cells);
    return s;
  }
  if (x < total) {
    // The last cell whose start lies at or below x.
    bin = int(std::upper_bound(cdf, cdf + cells + 1, x) - cdf) - 1;
    bin = std::min(cells - 1, std::max(0, bin));
  } else {
    bin = cells - 1;
  }
  const float width = cdf[bin + 1] - cdf[bin];
  const float inside = width > 0.0f ? (x - cdf[bin]) / width : 0.0f;
  return (float(bin) + inside) / float(cells);
}

Vector BRDFImportanceTable::sample(const Vector &v, float s0, float s1, float s2, float &probability) const {
  if (!lobe) {
    probability = 1.0f;
    return v;
  }
  const ViewCoords view = viewCoordsOf(v);
  const int iv = clampIndex(float(viewThetaRes) * view.c, viewThetaRes);
  const int jv = clampIndex(float(viewPhiRes) * view.phi, viewPhiRes);
  const int column = iv * viewPhiRes + jv;
  std::vector<float> cdf(size_t(termCount) + 1, 0.0f);
  for (int j = 0; j < viewTerms; ++j)
    for (int k = 0; k < halfTerms; ++k) {
      const size_t t = size_t(j * halfTerms + k);
      cdf[t + 1] = cdf[t] + termWeights[t] * viewWeights.at(j, column);
    }
  const float total = cdf[size_t(termCount)];
  const float x = s0 * total;
  // A view with next to no mixture picks its term uniformly, as the density
  // below assumes.
  int t = termCount - 1;
  if (total < kEmptyTotal)
    t = clampIndex(s0 * float(termCount), termCount);
  else if (x < total)
    t = std::min(termCount - 1,
                 std::max(0, int(std::upper_bound(cdf.begin(), cdf.end(), x) - cdf.begin()) - 1));

  int m = 0, n = 0;
  LobeCoords lc;
  lc.u1 = drawFrom(thetaCdf[size_t(t)].data(), halfThetaRes, s1, m);
  lc.u2 = drawFrom(phiCdf[size_t(t)].data(), halfPhiRes, s2, n);

  // The mixture's density at the drawn cell. A term with no mass in a
  // direction adds nothing; a view with no mixture at all chose its term
  // uniformly, so each term weighs the same.
  double p = 0.0;
  for (int j = 0; j < viewTerms; ++j)
    for (int k = 0; k < halfTerms; ++k) {
      const size_t tt = size_t(j * halfTerms + k);
      const float ct = thetaCdf[tt][size_t(halfThetaRes)], cp = phiCdf[tt][size_t(halfPhiRes)];
      if (!(ct > 0.0f) || !(cp > 0.0f)) continue;
      const double weight =
          total < kEmptyTotal ? 1.0 / double(termCount) : double(cdf[tt + 1] - cdf[tt]) / double(total);
      // Dividing by the row total and multiplying by the cell count makes a flat table count as 1:
      // four equal theta cells give 1/4 * 4.
      p += double(thetaFactors[size_t(j)].at(m, k)) / ct * halfThetaRes * double(phiFactors[size_t(j)].at(k, n)) /
           cp * halfPhiRes * weight;
    }
  Vector vv, l;
  const float lobeP = lobe->fromLobeCoords(lc, view, vv, l);
  // p is a density over the unit square of lobe coordinates; the lobe's own factor carries it over
  // to directions.
  probability = float(p) * lobeP;
  return l;
}

} // namespace LUtils
