// TexBezierCurve: a float texture remapped through a curve y = f(x) of cubic
// Bezier segments between control points, tabled lazily over the input's
// range and held constant (or extended along the end tangents) outside it.
#pragma once

#include <atomic>
#include <memory>

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/float_texture.h"
#include "utils/params/plugin_parameter.h"

namespace LumoTextures {

// frameBegin reads the points and allocates the table; every render thread
// fills its entries without a lock, each entry computed the same by all.
class TexBezierCurve : public LumoFloatTexture {
public:
  explicit TexBezierCurve(LumoPluginDesc *desc) : LumoFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexBezierCurve> p);

  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;

  float curve(float x) const;
  // The curve between the points, as the table holds it.
  float tabled(float s) const;
  // Whether the frame has a table: num_bezier_points of at least 2, held to
  // maxTableEntries.
  bool hasTable() const { return table != nullptr; }
  int getTableSize() const { return tableSize; }

  // A longer table would only cost memory: 2^20 entries resolve any input
  // range finer than the curve's own bisection does.
  static constexpr int maxTableEntries = 1 << 20;

private:
  float segment(float x) const;
  float entry(int i, float s) const;
  // Entry i of `types`; missing entries count as free points.
  int typeAt(int i) const { return i < types.count ? types[i] : 0; }
  float px(int i) const { return points[6 * i]; }
  float py(int i) const { return points[6 * i + 1]; }

  TextureFloatInterface *inputFloat;
  LumoSDK::Param pointsParam;
  LumoSDK::Param typesParam;
  int useEndTangents;
  int numBezierPoints;
  LUtils::FloatList points;
  LUtils::IntList types;
  std::unique_ptr<std::atomic<float>[]> table;
  int tableSize = 0;
  float inputMin = 0.0f;
  float inputMax = 0.0f;
  int pointCount = 0;
  float minX = 0.0f;
  float maxX = 0.0f;
};

} // namespace LumoTextures
