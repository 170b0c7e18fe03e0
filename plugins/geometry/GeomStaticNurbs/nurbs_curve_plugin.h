// NURBSCurvePlugin: one trim curve of a NURBS surface, read from the scene
// at every frame begin and held for the surface's reader.
#pragma once

#include "lumo/lumo_plugin.h"
#include "plugins/geometry/GeomStaticNurbs/nurbs_ids.h"
#include "plugins/geometry/base/nurbs/nurbs_curve_data.h"
#include "plugins/sdk/params.h"

namespace LUtils {

class NURBSCurvePlugin : public LumoPlugin {
public:
  explicit NURBSCurvePlugin(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  static void params(LumoSDK::Params<NURBSCurvePlugin> p);

  // NURBS_CURVE_INTERFACE_ID and EXT_LUMO_PLUGIN both give the
  // EXT_LUMO_PLUGIN part, which reports the private id.
  PluginInterface *newInterface(uint64_t id) override;
  uint64_t getInterfaceID() override { return NURBS_CURVE_INTERFACE_ID; }
  PluginBase *getPlugin() override { return this; }
  // Reads degree and boundary at time 0, the lists at the frame time; the
  // core's caching is not called (nothing is bound to it).
  void frameBegin(LumoRenderer *renderer) override;
  // Reads the parameters as frameBegin does, at the given time.
  void readParams(double time);

  // Whether every point of other's control polygon lies in (or on) this
  // curve's control polygon; a curve without points lies in every curve.
  bool contains(const NURBSCurvePlugin &other) const;

  NurbsCurveData data;

private:
  LumoSDK::Param cvsParam;
  LumoSDK::Param knotVectorParam;
  LumoSDK::Param boundaryParam;
};

// The curve plug-in that obj is (answers NURBS_CURVE_INTERFACE_ID), or null.
NURBSCurvePlugin *asNurbsCurve(PluginBase *obj);

// The frame time of a renderer, 0 without one.
double frameTimeOf(LumoRenderer *renderer);

} // namespace LUtils
