// NURBSCurvePlugin: one trim curve of a NURBS surface, read from the scene
// at every frame begin and held for the surface's reader.
#pragma once

#include "plugins/geometry/GeomStaticNurbs/nurbs_ids.h"
#include "plugins/geometry/GeomStaticNurbs/trim_plugin.h"
#include "plugins/geometry/base/nurbs/nurbs_curve_data.h"
#include "plugins/sdk/params.h"

namespace LUtils {

class NURBSCurvePlugin : public TrimPlugin<NURBS_CURVE_INTERFACE_ID> {
public:
  explicit NURBSCurvePlugin(LumoPluginDesc *desc) : TrimPlugin(desc) {}
  static void params(LumoSDK::Params<NURBSCurvePlugin> p);

  // degree and boundary at time 0, cvs and knotVector at time.
  void readParams(double time) override;

  // Whether every point of other's control polygon lies in (or on) this
  // curve's control polygon; a curve without points lies in every curve.
  bool contains(const NURBSCurvePlugin &other) const;

  NurbsCurveData data;

private:
  LumoSDK::Param cvsParam;
  LumoSDK::Param knotVectorParam;
  // Element 0 of the boundary list; true until a value gives one.
  int boundary;
};

// The curve plug-in that obj is, or null.
inline NURBSCurvePlugin *asNurbsCurve(PluginBase *obj) {
  return asTrimPlugin<NURBSCurvePlugin, NURBS_CURVE_INTERFACE_ID>(obj);
}

} // namespace LUtils
