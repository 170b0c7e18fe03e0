// Trim regions to clockwise outer loops and holes, with the record of which
// holes belong to which outer loop.
#include <algorithm>
#include <cmath>

#include "plugins/geometry/base/nurbs/nurbs_partition.h"

namespace LUtils {

namespace {

// The single-precision 1e-12, widened: loops of no larger doubled area are
// degenerate.
constexpr double kDegenerateLoopArea = 9.999999960041972e-13;

} // namespace

int NurbsPartition::prepareTrims(const std::vector<NurbsTrimRegionData> &trims, FlatnessEvaluator &trimEvaluator,
                                 double tol) {
  outerLoops.clear();
  innerLoops.clear();
  holesOfOuter.clear();
  TrimDomainRect domain;
  domain.xMin = vMin;
  domain.yMin = uMin;
  domain.xMax = vMax;
  domain.yMax = uMax;
  for (const NurbsTrimRegionData &region : trims) {
    TrimLoop outer;
    sampleOuterLoop(region.outerLoop, outer, domain, trimEvaluator, tol);
    if (loopSelfIntersects(outer)) return 1;
    const double a = loopDoubledArea(outer);
    if (!(std::fabs(a) > kDegenerateLoopArea)) continue;
    if (a > 0) std::reverse(outer.begin(), outer.end());
    outerLoops.push_back(std::move(outer));
    holesOfOuter.emplace_back();
    for (int j = 0; j < int(region.innerLoops.size()); ++j) {
      TrimLoop inner;
      sampleInnerLoop(region, inner, j, domain, trimEvaluator, tol);
      if (loopSelfIntersects(inner)) return 1;
      const double ai = loopDoubledArea(inner);
      if (!(std::fabs(ai) > kDegenerateLoopArea)) continue;
      if (ai > 0) std::reverse(inner.begin(), inner.end());
      holesOfOuter.back().push_back(int(innerLoops.size()));
      innerLoops.push_back(std::move(inner));
    }
  }
  hasTrims = !trims.empty();
  return 0;
}

} // namespace LUtils
