// NURBSTrimmingRegionPlugin: parameter table, interface answers and reading.
#include "plugins/geometry/GeomStaticNurbs/trimming_region_plugin.h"

#include "lumo/param_list_scope.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

// Registers a region's two parameters and turns their values into lists of curve pointers. The
// readings replace the previous frame's lists, and each object passes through asNurbsCurve, which
// filters out other plug-ins.
void NURBSTrimmingRegionPlugin::params(LumoSDK::Params<NURBSTrimmingRegionPlugin> p) {
  using R = NURBSTrimmingRegionPlugin;
  p.add("innerCurves", &R::innerCurvesParam, LumoSDK::pluginList(0),
        "List of NURBSCurve objects - the inner curves for the trimming region");
  p.add("outerCurve", &R::outerCurveParam, LumoSDK::plugin(0),
        "A NURBSCurve object - the outer curve for the trimming region");
}

// A null parameter counts as 0, so the loop over outerCurve needs no null check of its own.
int objectCount(LumoPluginParameter *param, double time) {
  if (!param) return 0;
  const int n = param->getCount(time);
  return n < 0 ? 1 : n;
}

void NURBSTrimmingRegionPlugin::readParams(double time) {
  if (!paramList) return;
  if (LumoPluginParameter *inner = paramList->getParameter("innerCurves")) {
    const int n = inner->getCount(time);
    // Makes one empty list per hole and drops the old pointers; a hole without usable curves keeps
    // its empty list, so indices still match the parameter.
    innerCurves.assign(size_t(n > 0 ? n : 0), {});
    for (int i = 0; i < n; ++i) {
      // While scope lives, inner's count and objects are those of hole i.
      ParamListScope scope(inner, i);
      for (int j = 0; j < inner->getCount(time); ++j)
        if (NURBSCurvePlugin *c = asNurbsCurve(inner->getObject(j, time))) innerCurves[size_t(i)].push_back(c);
    }
  }
  outerCurve.clear();
  // A scene may give the outer boundary as one curve or as a list of curves.
  LumoPluginParameter *outer = paramList->getParameter("outerCurve");
  for (int j = 0; j < objectCount(outer, time); ++j)
    if (NURBSCurvePlugin *c = asNurbsCurve(outer->getObject(j, time))) outerCurve.push_back(c);
}

} // namespace LUtils
