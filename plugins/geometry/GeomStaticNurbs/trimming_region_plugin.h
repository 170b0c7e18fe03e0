// NURBSTrimmingRegionPlugin: one trim region (an outer boundary of curves
// and any number of holes, each a list of curves), read at every frame begin.
#pragma once

#include <vector>

#include "plugins/geometry/GeomStaticNurbs/nurbs_curve_plugin.h"

namespace LUtils {

class NURBSTrimmingRegionPlugin : public TrimPlugin<TRIMMING_REGION_INTERFACE_ID> {
public:
  explicit NURBSTrimmingRegionPlugin(LumoPluginDesc *desc) : TrimPlugin(desc) {}
  static void params(LumoSDK::Params<NURBSTrimmingRegionPlugin> p);

  void readParams(double time) override;

  // Not owned; entries that are not curves are skipped.
  std::vector<std::vector<NURBSCurvePlugin *>> innerCurves;
  std::vector<NURBSCurvePlugin *> outerCurve;

private:
  LumoSDK::Param innerCurvesParam;
  LumoSDK::Param outerCurveParam;
};

// The region plug-in that obj is, or null.
inline NURBSTrimmingRegionPlugin *asTrimmingRegion(PluginBase *obj) {
  return asTrimPlugin<NURBSTrimmingRegionPlugin, TRIMMING_REGION_INTERFACE_ID>(obj);
}

// The number of values of a plug-in parameter: a single value (count -1)
// is one value.
int objectCount(LumoPluginParameter *param, double time);

} // namespace LUtils
