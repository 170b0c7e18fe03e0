// NURBSCurvePlugin: parameter table, interface answers, reading and the
// control-polygon containment test of the island and hole tree.
#include "plugins/geometry/GeomStaticNurbs/nurbs_curve_plugin.h"

#include "plugins/geometry/base/nurbs/trim_loop.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

namespace {

TrimLoop controlPolygon(const NurbsCurveData &c) {
  TrimLoop loop;
  loop.reserve(c.cvs.size());
  // Divided in float, as the curves' own points are floats.
  for (const Vector &p : c.cvs) loop.emplace_back(double(p.x / p.z), double(p.y / p.z));
  return loop;
}

} // namespace

void NURBSCurvePlugin::params(LumoSDK::Params<NURBSCurvePlugin> p) {
  using C = NURBSCurvePlugin;
  using LumoSDK::emptyList;
  p.in(&C::data).add("degree", &NurbsCurveData::degree, 3, "Degree of the curve");
  p.add("cvs", &C::cvsParam, emptyList(paramtype_vector), "The control vertices of the curve");
  p.add("knotVector", &C::knotVectorParam, emptyList(paramtype_float), "The knots vector for the curve");
  p.add("boundary", &C::boundary, true, LumoSDK::asList, "Mark curve as island or hole");
}

void NURBSCurvePlugin::readParams(double time) {
  if (!paramList) return;
  if (LumoPluginParameter *d = paramList->getParam("degree")) data.degree = d->getInt(0, 0.0);
  data.cvs.clear();
  if (LumoPluginParameter *c = paramList->getParameter("cvs"))
    for (int i = 0; i < c->getCount(time); ++i) data.cvs.push_back(c->getVector(i, time));
  data.knotVector.clear();
  if (LumoPluginParameter *k = paramList->getParameter("knotVector"))
    for (int i = 0; i < k->getCount(time); ++i) data.knotVector.push_back(double(k->getFloat(i, time)));
  // A list without elements leaves the flag as it was.
  paramList->cacheParams(0.0);
  data.boundary = boundary != 0;
}

bool NURBSCurvePlugin::contains(const NURBSCurvePlugin &other) const {
  const TrimLoop outer = controlPolygon(data);
  for (const Point2d &p : controlPolygon(other.data))
    if (!pointInLoop(outer, p)) return false;
  return true;
}

} // namespace LUtils
