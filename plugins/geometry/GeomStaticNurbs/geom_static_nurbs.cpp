// GeomStaticNURBS: parameter table, interface answers and the reading of
// control net, knots, trims and settings.
#include "plugins/geometry/GeomStaticNurbs/geom_static_nurbs.h"

#include <cstdio>

#include "lumo/param_list_scope.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/GeomStaticNurbs/static_nurbs_instance.h"
#include "plugins/geometry/GeomStaticNurbs/trim_curve_tree.h"
#include "plugins/geometry/GeomStaticNurbs/trimming_region_plugin.h"
#include "plugins/geometry/base/nurbs/nurbs_work_array.h"
#include "utils/messages/debug.h"
#include "utils/params/plugin_parameter.h"
#include "plugins/sdk/render_threads.h"

namespace LUtils {

// Declares the surface's scene parameters and turns their values into the plain fields that a
// render instance works from. The readers look parameters up by the names registered here, so a
// rename has to be made in both places. A compile enters through readParams, which reads net,
// knots, trims and settings in that order and then checks that degrees, point counts and knots fit
// together. A net that fails either check is emptied, so empty control points are the sign for no
// geometry. The readers share the object's fields and replace them in place.
void GeomStaticNURBS::params(LumoSDK::Params<GeomStaticNURBS> p) {
  using G = GeomStaticNURBS;
  using LumoSDK::emptyList;
  p.add("cvs", &G::cvsParam, emptyList(paramtype_vector), "List of lists with the CVs of the NURBS.");
  p.add("weights", &G::weightsParam, emptyList(paramtype_float), "List of lists with the weights for the NURBS's CVs.");
  p.add("trims", &G::trimsParam, LumoSDK::pluginList(0),
        "List of TrimmingRegion objects. The orientation is used to determine whether the trim will generate "
        "geometry inside of it or outside of it");
  p.add("listTrimCurves", &G::listTrimCurvesParam, LumoSDK::pluginList(0),
        "List of NURBSCurve objects - the trimming curves");
  p.add("uKnots", &G::uKnotsParam, emptyList(paramtype_float), "U direction knot values");
  p.add("vKnots", &G::vKnotsParam, emptyList(paramtype_float), "V direction knot values");
  p.add("maxSubdivDepth", &G::maxSubdivDepth, 5);
  p.add("flatnessCoef", &G::flatnessCoef, 0.01f);
  p.add("regularSubdiv", &G::regularSubdiv, false);
  p.add("regularUSteps", &G::regularUSteps, 20);
  p.add("regularVSteps", &G::regularVSteps, 20);
  p.add("uDirectionType", &G::uDirectionType, 0);
  p.add("vDirectionType", &G::vDirectionType, 0);
  p.add("uDegree", &G::uDegree, 3);
  p.add("vDegree", &G::vDegree, 3);
  p.add("flipNormals", &G::flipNormals, false);
  p.add("generateStatic", &G::generateStatic, false);
  p.add("primary_visibility", &G::primary_visibility, true);
}

// Each cast names the base whose interface was asked for, so the caller gets the pointer to that
// part of the object; other ids are left to PluginBase.
PluginInterface *GeomStaticNURBS::newInterface(uint64_t id) {
  if (id == EXT_STATIC_GEOM_SOURCE) return static_cast<StaticGeomSourceInterface *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

void GeomStaticNURBS::renderBegin(LumoRenderer *renderer) {
  // newInstance passes this count on, so an instance made before this call gets the initial 1 or
  // the count of an earlier render.
  numThreads = renderThreadCount(renderer);
}

LumoStaticGeometry *GeomStaticNURBS::newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                                 VolumetricInterface *volume, Table<LightInterface *> *lights,
                                                 const Transform *, int objectID) {
  // The placement's transform comes with every compile.
  return new StaticNurbsInstance(this, material, bsdf, renderID, numThreads, volume, lights, objectID);
}

// A direction has count + degree + 1 knots: 4 points of degree 3 give 8. If 3 values are given,
// they replace knots 0 to 2 and knots 3 to 7 keep their defaults. A count below 1 or a negative
// degree gives an empty vector.
std::vector<double> mergedKnots(int degree, int count, int directionType, const std::vector<double> &given) {
  if (count < 1 || degree < 0) return {};
  std::vector<double> knots(size_t(count + degree + 1));
  fillDefaultKnots(knots.data(), degree, count - 1, directionType != 0);
  for (size_t i = 0; i < given.size() && i < knots.size(); ++i) knots[i] = given[i];
  return knots;
}

namespace {

// Reads a list of lists (one row per value) with read(param, j, time).
template <class T, class Read>
void readRows(LumoPluginParameter *param, double time, std::vector<std::vector<T>> &rows, Read read) {
  const int n = param ? param->getCount(time) : 0;
  rows.resize(size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) {
    // While the scope lives, the parameter stands at sublist i, so the count and the reads below
    // are those of the row; the outer count therefore has to be taken before the loop.
    ParamListScope scope(param, i);
    const int m = param->getCount(time);
    std::vector<T> &row = rows[size_t(i)];
    row.resize(size_t(m > 0 ? m : 0));
    for (int j = 0; j < m; ++j) row[size_t(j)] = read(param, j, time);
  }
}

void readKnots(LumoPluginParameter *param, double time, std::vector<double> &knots) {
  // Cleared before the null check, so a missing parameter leaves no given knots and mergedKnots
  // supplies the whole default vector.
  knots.clear();
  if (!param) return;
  for (int i = 0; i < param->getCount(time); ++i) knots.push_back(double(param->getFloat(i, time)));
}

void reportMistake() {
  std::printf("Mistake in NURBS.\n");
  // Flushed so that the message shows at once even when stdout is buffered.
  std::fflush(stdout);
}

bool nonDecreasing(const std::vector<double> &k) {
  // Equal neighbours pass, since repeated knots are legal. The negated comparison also rejects
  // NaN, which a plain "less than" test would let through.
  for (size_t i = 1; i < k.size(); ++i)
    if (!(k[i] >= k[i - 1])) return false;
  return true;
}

} // namespace

void GeomStaticNURBS::readNet(double time) {
  readRows(paramList->getParameter("cvs"), time, cvs,
           [](LumoPluginParameter *p, int j, double t) { return p->getVector(j, t); });
  readRows(paramList->getParameter("weights"), time, weights,
           [](LumoPluginParameter *p, int j, double t) { return double(p->getFloat(j, t)); });
  // The row counts are compared first because the loop indexes weights by the rows of cvs. Every
  // row must then be as long as row 0 in both lists; two empty lists pass without a message.
  bool wrong = weights.size() != cvs.size();
  for (size_t i = 0; !wrong && i < cvs.size(); ++i)
    wrong = cvs[i].size() != cvs[0].size() || weights[i].size() != cvs[0].size();
  if (wrong) {
    reportMistake();
    cvs.clear();
    weights.clear();
  }
}

void GeomStaticNURBS::readTrims(double time) {
  // The presence of this parameter decides, not its content: an empty list clears the trims and
  // listTrimCurves is not looked at.
  if (LumoPluginParameter *list = paramList->getParameter("trims")) {
    // Entries that are not regions are skipped, as the curve lists skip
    // entries that are not curves.
    trims.clear();
    const int n = objectCount(list, time);
    for (int i = 0; i < n; ++i) {
      NURBSTrimmingRegionPlugin *region = asTrimmingRegion(list->getObject(i, time));
      if (!region) continue;
      NurbsTrimRegionData record;
      for (NURBSCurvePlugin *c : region->outerCurve) record.outerLoop.push_back(c->data);
      record.innerLoops.resize(region->innerCurves.size());
      for (size_t k = 0; k < region->innerCurves.size(); ++k)
        for (NURBSCurvePlugin *c : region->innerCurves[k]) record.innerLoops[k].push_back(c->data);
      trims.push_back(std::move(record));
    }
    return;
  }
  LumoPluginParameter *curves = paramList->getParameter("listTrimCurves");
  if (!curves) return;
  TrimCurveNode root;
  int islandCount = 0;
  for (int i = 0; i < objectCount(curves, time); ++i) {
    NURBSCurvePlugin *c = asNurbsCurve(curves->getObject(i, time));
    if (!c) continue;
    // Counts by the same boundary flag that fillTrimsFromTree tests, because that method writes
    // one record per flagged curve into a vector sized here.
    if (c->data.boundary) ++islandCount;
    root.insert(c);
  }
  trims.assign(size_t(islandCount), NurbsTrimRegionData());
  // The fill increments the index before using it, so -1 makes the first island land in record 0.
  trimFillIndex = -1;
  fillTrimsFromTree(root);
}

void GeomStaticNURBS::fillTrimsFromTree(const TrimCurveNode &root) {
  // With boundary curve A holding plain curve B, which holds boundary curve C, the records are A
  // with hole B, then C without holes. A boundary curve directly under another one appears twice:
  // as a hole of its parent and as an island of its own. The root has no curve and is skipped.
  for (const TrimCurveNode *node : treeInPreorder(root)) {
    if (!node->curve || !node->curve->data.boundary) continue;
    ++trimFillIndex;
    NurbsTrimRegionData &record = trims[size_t(trimFillIndex)];
    record.outerLoop.assign(1, node->curve->data);
    // Every child is a hole of its island, whatever its own flag says.
    record.innerLoops.clear();
    for (const auto &child : node->children) record.innerLoops.push_back({child->curve->data});
  }
}

// When absent from the list, maxSubdivDepth and flatnessCoef keep their current values, while the
// other settings read here go back to fixed defaults: 3 for the degrees, 0 for the rest.
void GeomStaticNURBS::readSettings() {
  auto has = [this](const char *name) { return paramList->getParameter(name); };
  if (LumoPluginParameter *p = has("maxSubdivDepth")) maxSubdivDepth = p->getInt(0, 0.0);
  if (LumoPluginParameter *p = has("flatnessCoef")) flatnessCoef = p->getFloat(0, 0.0);
  LumoPluginParameter *p = has("regularSubdiv");
  regularSubdiv = p ? (p->getBool(0, 0.0) != 0) : 0;
  p = has("uDirectionType");
  uDirectionType = p ? p->getInt(0, 0.0) : 0;
  p = has("vDirectionType");
  vDirectionType = p ? p->getInt(0, 0.0) : 0;
  p = has("uDegree");
  uDegree = p ? p->getInt(0, 0.0) : 3;
  p = has("vDegree");
  vDegree = p ? p->getInt(0, 0.0) : 3;
  p = has("flipNormals");
  flipNormals = p ? p->getInt(0, 0.0) : 0;
}

// Needs a non-empty cvs, which the caller checks, and rows of equal length, which readNet ensures,
// so row 0 gives the v count. Degree 3 needs at least 4 points in its direction. The degrees are
// tested before mergedKnots sizes its vectors from them.
bool GeomStaticNURBS::netIsEvaluable() const {
  const int nu = int(cvs.size());
  const int nv = int(cvs[0].size());
  // Compared without adding to the degrees, which come from the scene.
  if (uDegree < 1 || vDegree < 1 || uDegree > nu - 1 || vDegree > nv - 1) return false;
  return nonDecreasing(mergedKnots(uDegree, nu, uDirectionType, uKnots)) &&
         nonDecreasing(mergedKnots(vDegree, nv, vDirectionType, vKnots));
}

void GeomStaticNURBS::readParams(double time) {
  debugPrintf("Compiling geometry\n");
  // Without a parameter list the fields stay as they are.
  if (!paramList) return;
  readNet(time);
  readKnots(paramList->getParameter("uKnots"), time, uKnots);
  readKnots(paramList->getParameter("vKnots"), time, vKnots);
  readTrims(time);
  // Has to come before the check below, which uses the degrees and direction types read here
  // together with the knots.
  readSettings();
  // A degree below 1, too few points for the degree or knots that decrease
  // would make the evaluation read outside the net: the same mistake as a
  // net of the wrong shape.
  if (!cvs.empty() && !netIsEvaluable()) {
    reportMistake();
    // Both lists are emptied together so that they still match in size; knots, trims and settings
    // stay as read.
    cvs.clear();
    weights.clear();
  }
}

} // namespace LUtils
