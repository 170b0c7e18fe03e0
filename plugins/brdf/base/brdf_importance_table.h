// BRDFImportanceTable: the measured BRDF resampled over the lobe's unit
// square for a grid of views, factored into a few view terms whose half
// parts are factored again into separable terms, and the cumulative tables
// that draw lobe coordinates from them. Built while nothing shades (every
// frame); sample is called from all render threads and only reads.
#pragma once

#include <vector>

#include "plugins/brdf/base/factor_matrix.h"
#include "plugins/brdf/base/measured_brdf.h"
#include "utils/math/table_random.h"

namespace LUtils {

class BRDFImportanceTable {
public:
  // Resamples the lobe's BRDF (after fitting its exponent) on a x b view
  // cells (cos theta, azimuth) and c x d lobe cells (u1, u2), with e view
  // terms of f half terms each.
  void build(HalfVectorLobe &lobe, int a, int b, int c, int d, int e, int f);
  // A light direction for the local view v from three uniform numbers in
  // [0, 1), with its probability (2 pi times the density per solid angle).
  // Before the first build: v itself with probability 1.
  Vector sample(const Vector &v, float s0, float s1, float s2, float &probability) const;
  bool built() const { return lobe != nullptr; }
  // The lobe of the last build; null before.
  const HalfVectorLobe *lobeOf() const { return lobe; }
  // 1 / the largest view-cell average of the resampled BRDF; 0 before the
  // first build.
  float normalisation = 0.0f;

private:
  // The bin of a cumulative row and the position inside the cell range.
  static float drawFrom(const float *cdf, int cells, float s, int &bin);

  const HalfVectorLobe *lobe = nullptr;
  int viewThetaRes = 0, viewPhiRes = 0, halfThetaRes = 0, halfPhiRes = 0;
  int termCount = 0, viewTerms = 0, halfTerms = 0;
  float tolerance = 0.001f;
  FactorMatrix viewWeights;
  std::vector<FactorMatrix> thetaFactors, phiFactors;
  std::vector<std::vector<float>> thetaCdf, phiCdf;
  std::vector<float> termWeights;
  // Reseeded at every build so each frame's tables are the same.
  TableRandom rng;
};

} // namespace LUtils
