// Bump and normal mapping of any BSDF: the bump computation of a shading
// point (BumpParams), the sampler that wraps a base BSDF's sampler and shades
// it with the changed normal (BumpBRDFSampler), and the newBSDF / deleteBSDF
// pair the bump plug-ins share.
//
// BumpParams is filled at frameBegin and only read by the render threads. A
// BumpBRDFSampler belongs to the render thread that made it, from newBSDF to
// deleteBSDF. Normals are world vectors; the bump vector b turns a normal n
// into n + n x b.
#pragma once

#include "lumo/shading/bump.h"

#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/bsdf_interface.h"
#include "plugins/brdf/base/wrapper_sampler.h"
#include "plugins/sdk/per_thread_pool.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;
class PluginBase;
class TextureInterface;
class TextureFloatInterface;

// Map types: 0 bump; 1 tangent-space, 2 object-space, 3 camera-space and 4
// world-space normal maps; 5 a world-space vector added to the normal.
enum BumpMapType : int {
  bumpMapBump = 0,
  bumpMapTangent = 1,
  bumpMapObject = 2,
  bumpMapCamera = 3,
  bumpMapWorld = 4,
  bumpMapAdditive = 5,
};

// n + n x b, with b negated on a back-side hit; n keeps its length, and is
// left as it is when the sum nearly vanishes.
Vector rotateByBump(const Vector &n, const Vector &b, int backSide);
// n + b (n - b on a back-side hit), normalised unless it nearly vanishes.
Vector moveByBump(const Vector &n, const Vector &b, int backSide);
// Writes bumpChannelVector of the context's shading normal to the bump-normal
// render channel when the context's fragment carries it.
void writeBumpChannel(LumoContext &rc);

// The colour and float texture parts of a linked plug-in (either may be
// null); a UVW generator, which answers the colour texture's id, gives none.
TextureInterface *colorTextureOf(PluginBase *p);
TextureFloatInterface *floatTextureOf(PluginBase *p);

// The bump inputs of a plug-in, as its frameBegin leaves them.
struct BumpParams {
  float mult = 1.0f;
  int shadows = 0;
  int mapType = bumpMapBump;
  BSDFInterface *baseBSDF = nullptr;
  TextureInterface *colorTex = nullptr;
  TextureFloatInterface *floatTex = nullptr;
  TextureFloatInterface *multTex = nullptr;
  PluginBase *uvwgen = nullptr;

  // The deprecated single texture link wins over the typed two when set.
  void useDeprecatedTexture(PluginBase *bumpTex);
  // Nothing to bump: no texture, or a bump amount below 1e-12 (a negative one
  // included) in bump mode. The base sampler is then handed out unwrapped.
  bool passThrough() const;
  // The bump vector (normal-map modes: the new normal) and the shift of the
  // shading point at the context.
  void compute(LumoContext &rc, Vector &bumpVector, Vector &offset) const;
};

// The base sampler shaded with the bumped normal; the bump-normal channel is
// written after its rays. Self-illumination is not passed on.
class BumpBRDFSampler : public WrapperSampler {
public:
  Vector bumpVector{0.0f, 0.0f, 0.0f};
  Vector offset{0.0f, 0.0f, 0.0f};
  // The context's back-side flag when the sampler was made.
  int side = 0;
  int mapType = bumpMapBump;

  // The context's shading normal as this sampler shades it.
  Vector bumpedNormal(const LumoContext &rc, const Vector &n) const;

  Vector getDiffuseNormal(const LumoContext &rc) override;
  // The wrapped BRDF reads the context's shading normal: it sees the bumped
  // one for the call.
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void traceForward(LumoContext &rc, int flags) override;
  int getNumSubBRDFs() override { return brdf ? brdf->getNumSubBRDFs() : 0; }
  BRDFSampler *getSubBRDF(int i, Color &w) override { return brdf ? brdf->getSubBRDF(i, w) : nullptr; }
};

using BumpPool = BRDFPool<BumpBRDFSampler>;

// The bumped sampler of params.baseBSDF for the context, or the base's own
// sampler when params.passThrough(); null without a base or a sampler.
BSDFSampler *newBumpedBSDF(LumoContext &rc, int flags, const BumpParams &params, BumpPool &pool);
// Gives back what newBumpedBSDF handed out; null is ignored.
void deleteBumpedBSDF(LumoContext &rc, BSDFSampler *bsdf, const BumpParams &params, BumpPool &pool);

} // namespace LUtils
