// GeomStaticNURBS: a trimmed rational B-spline surface, read from the scene
// into the surface data its render instance compiles.
#pragma once

#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_curve_data.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/static_geom_source.h"

namespace LUtils {

struct TrimCurveNode;

class GeomStaticNURBS : public LumoSDK::LumoStaticGeomSource {
public:
  explicit GeomStaticNURBS(LumoPluginDesc *desc) : LumoStaticGeomSource(desc) {}
  static void params(LumoSDK::Params<GeomStaticNURBS> p);

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }
  void renderBegin(LumoRenderer *renderer) override;
  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override;
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

  // Reads the parameter list into the fields below: lists at time, settings
  // at time 0. Called by the compile on one thread; it replaces what an
  // earlier call read, except that trims stay when the scene gives neither
  // trims nor listTrimCurves. A net that cannot be evaluated prints
  // "Mistake in NURBS.\n" and leaves cvs and weights empty (no geometry).
  void readParams(double time);

  // cvs[i][j]: the point times its weight, i along u, j along v.
  std::vector<std::vector<Vector>> cvs;
  std::vector<std::vector<double>> weights;
  std::vector<double> uKnots;
  std::vector<double> vKnots;
  std::vector<NurbsTrimRegionData> trims;
  float flatnessCoef;
  int maxSubdivDepth;
  int regularSubdiv;
  int regularUSteps;
  int regularVSteps;
  int uDirectionType;
  int vDirectionType;
  int uDegree;
  int vDegree;
  int numThreads = 1;
  int flipNormals;
  int generateStatic;
  int primary_visibility;
  int trimFillIndex = -1;

private:
  void readNet(double time);
  void readTrims(double time);
  void fillTrimsFromTree(const TrimCurveNode &root);
  void readSettings();
  // The net, degrees and knots (merged with the defaults) form a surface
  // the evaluator can run on.
  bool netIsEvaluable() const;

  LumoSDK::Param cvsParam;
  LumoSDK::Param weightsParam;
  LumoSDK::Param trimsParam;
  LumoSDK::Param listTrimCurvesParam;
  LumoSDK::Param uKnotsParam;
  LumoSDK::Param vKnotsParam;
};

// The knots a direction of count control points uses: the default vector
// (clamped uniform for direction type 0, else uniform) with the given values
// over it from index 0; values past the last knot are not used.
std::vector<double> mergedKnots(int degree, int count, int directionType, const std::vector<double> &given);

} // namespace LUtils
