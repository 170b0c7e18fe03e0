// DirtSampler: the occlusion samples of one shading point for the core's DMC
// sampler. Built on the stack of one getTexColor call and used by its thread
// alone; the id tables it reads belong to the texture and are not written
// while it runs.
#pragma once

#include "lumo/shading/dmc_sampler.h"
#include "utils/math/math.h"

namespace LUtils {
class LumoContext;
}

namespace LumoTextures {

class NodeIdTable;

class DirtSampler final : public LUtils::AdaptiveColorSampler {
public:
  DirtSampler(const NodeIdTable &renderNodes, const NodeIdTable &affectNodes)
      : renderNodes(&renderNodes), affectNodes(&affectNodes) {}

  // n: the unit normal the hemisphere is centred on; sign −1 when it was
  // inverted, so the side test looks at the other side of the surface too.
  void setup(const LUtils::Vector &n, float radius, float distribution, int sameObjectOnly, float falloff, float sign,
             const LUtils::Vector &origin);

  // The weight of one ray, (w, w, w): 0 when it leaves the hemisphere above
  // the geometric surface, meets nothing within the radius or meets what
  // does not count.
  void sample(LUtils::Color &out, LUtils::LumoContext &rc, LUtils::LumoContext *child, float u1, int extra) override;
  void multResult(float) override {}

  // The direction of the sample (u1, u2) in the frame.
  LUtils::Vector direction(float u1, float u2) const;

  float radius = 0.0f;
  float distribution = 0.0f;
  float falloff = 0.0f;
  int sameObjectOnly = 0;
  float normalSign = 1.0f;
  LUtils::Vector origin{0.0f, 0.0f, 0.0f};
  LUtils::Vector u{1.0f, 0.0f, 0.0f}, v{0.0f, 1.0f, 0.0f}, n{0.0f, 0.0f, 1.0f};

private:
  // Whether the hit the child took darkens the shading point.
  bool counts(const LUtils::LumoContext &rc, const LUtils::LumoContext &child) const;

  const NodeIdTable *renderNodes;
  const NodeIdTable *affectNodes;
};

} // namespace LumoTextures
