// NURBSTrimmingRegionPlugin: one trim region (an outer boundary of curves
// and any number of holes, each a list of curves), read at every frame begin.
#pragma once

#include <vector>

#include "lumo/lumo_plugin.h"
#include "plugins/geometry/GeomStaticNurbs/nurbs_curve_plugin.h"

namespace LUtils {

class NURBSTrimmingRegionPlugin : public LumoPlugin {
public:
  explicit NURBSTrimmingRegionPlugin(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  static void params(LumoSDK::Params<NURBSTrimmingRegionPlugin> p);

  PluginInterface *newInterface(uint64_t id) override;
  uint64_t getInterfaceID() override { return TRIMMING_REGION_INTERFACE_ID; }
  PluginBase *getPlugin() override { return this; }
  void frameBegin(LumoRenderer *renderer) override;
  void readParams(double time);

  // Not owned; entries that are not curves are skipped.
  std::vector<std::vector<NURBSCurvePlugin *>> innerCurves;
  std::vector<NURBSCurvePlugin *> outerCurve;

private:
  LumoSDK::Param innerCurvesParam;
  LumoSDK::Param outerCurveParam;
};

// The region plug-in that obj is (answers TRIMMING_REGION_INTERFACE_ID), or null.
NURBSTrimmingRegionPlugin *asTrimmingRegion(PluginBase *obj);

// The number of values of a plug-in parameter: a single value (count -1)
// is one value.
int objectCount(LumoPluginParameter *param, double time);

} // namespace LUtils
