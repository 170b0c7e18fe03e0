// The bump computation, the bump sampler and the bump plug-ins' newBSDF and
// deleteBSDF.
#include "plugins/brdf/base/bump_sampler.h"

#include <cmath>
#include <cstring>

#include "lumo/fragment_manager.h"
#include "lumo/frame_data.h"
#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_channel.h"
#include "lumo/shading/bump.h"
#include "lumo/shading/shade_instance.h"
#include "utils/params/texture_interfaces.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

namespace {

// Below these lengths a turned or moved normal is degenerate.
constexpr float kRotatedNormalEpsilon = 1e-6f;
constexpr float kTinyLength = 1e-12f;

// A vector too short to divide by is returned unchanged, so callers can get a result that is not
// unit length.
Vector unitOrSelf(const Vector &v) {
  const float len = v.length();
  return len > kTinyLength ? v / len : v;
}

// A tangent-space normal through the inverse of the uvw basis, whose columns
// are made unit length; false when there is no usable basis.
bool tangentToWorld(LumoContext &rc, PluginBase *uvwgen, Vector &v) {
  if (!uvwgen) return false;
  UVWGenInterface *gen = asUVWGen(uvwgen->newInterface(EXT_UVWGEN));
  if (!gen) return false;
  bool valid = false;
  const Transform t = gen->getUVWTransform(rc, valid);
  if (!valid) return false;
  Matrix inv;
  // v is written only after every check has passed, so on failure the caller keeps the decoded map
  // value.
  if (!t.m.invert(inv)) return false;
  for (Vector &c : inv.f) c = unitOrSelf(c);
  v = normalize(inv * v);
  return true;
}

} // namespace

// Tilts n by adding n x b, which is at right angles to n, so the part of b along n has no effect.
// For n = (0, 0, 1) and b = (0.5, 0, 0) the sum is (0, 0.5, 1), scaled back to (0, 0.447, 0.894).
// The length of n is kept.
Vector rotateByBump(const Vector &n, const Vector &b, int backSide) {
  const Vector bb = backSide ? -b : b;
  const Vector t = n + crossf(n, bb);
  const float len = t.length();
  if (!(len > kRotatedNormalEpsilon)) return n;
  return t * (n.length() / len);
}

Vector moveByBump(const Vector &n, const Vector &b, int backSide) { return unitOrSelf(backSide ? n - b : n + b); }

// Reads the normal from rc, so it must run while the bumped normal is still in place, as
// traceForward does.
void writeBumpChannel(LumoContext &rc) {
  Fragment *f = rc.getGBufferFragment();
  if (!f || !f->valuePointer(aliasBumpNormal)) return;
  const Vector v = bumpChannelVector(rc, rc.normal);
  const Color c(v.x, v.y, v.z);
  f->setValue(aliasBumpNormal, &c);
}

TextureInterface *colorTextureOf(PluginBase *p) {
  PluginInterface *i = p ? p->newInterface(EXT_TEXTURE) : nullptr;
  // A plug-in can answer the texture request with a uvw generator; that has to be ruled out before
  // the unchecked cast below.
  if (!i || asUVWGen(i)) return nullptr;
  return static_cast<TextureInterface *>(i);
}

TextureFloatInterface *floatTextureOf(PluginBase *p) {
  return p ? static_cast<TextureFloatInterface *>(p->newInterface(EXT_TEXTURE_FLOAT)) : nullptr;
}

// A null argument leaves the current textures alone; any other replaces both, even with null where
// the plug-in lacks that interface.
void BumpParams::useDeprecatedTexture(PluginBase *bumpTex) {
  if (!bumpTex) return;
  colorTex = colorTextureOf(bumpTex);
  floatTex = floatTextureOf(bumpTex);
}

// Decides whether a wrapper exists at all. Creation and deletion both ask it, so the textures, map
// type and mult must not change between the two calls, or a sampler would go back the wrong way.
// mult matters in bump mode only.
bool BumpParams::passThrough() const {
  return (!colorTex && !floatTex) || (mapType == bumpMapBump && mult < kTinyLength);
}

void BumpParams::compute(LumoContext &rc, Vector &bumpVector, Vector &offset) const {
  if (mapType != bumpMapBump) {
    offset = Vector(0.0f, 0.0f, 0.0f);
    Color c;
    if (colorTex) c = colorTex->getTexColor(rc).color;
    else c = Color(floatTex ? floatTex->getTexFloat(rc) : 0.0f);
    // Maps stored colours from [0, 1] to signed components: 0.5 becomes 0 and 1 becomes 1.
    bumpVector = Vector(2.0f * c.r - 1.0f, 2.0f * c.g - 1.0f, 2.0f * c.b - 1.0f);
    if (mapType == bumpMapTangent) {
      tangentToWorld(rc, uvwgen, bumpVector);
    } else if (mapType == bumpMapObject) {
      // Without an object mapping at the hit the map is read as world space.
      auto *inst = static_cast<PluginBase *>(rc.shadeInstance);
      auto *osi =
          inst ? static_cast<LumoSDK::ObjectShadeInstance *>(inst->newInterface(EXT_OBJECT_SHADE_INSTANCE)) : nullptr;
      if (osi) osi->objectToWorldVector(bumpVector, rc, bumpVector);
    } else if (mapType == bumpMapCamera) {
      LumoFrameData *fd = rc.renderer ? rc.renderer->getFrameData() : nullptr;
      if (fd) bumpVector = fd->camToWorld.m * bumpVector;
    }
    return;
  }
  float m = mult;
  if (multTex) m *= multTex->getTexFloat(rc);
  // newBumpedBSDF gets here only when passThrough is false, so without a colour texture the float
  // texture is set.
  const Vector g = colorTex ? getAutoBump(rc, colorTex, 0) : getAutoBump(rc, floatTex, 0);
  bumpVector = g * m;
  // Without shadows the point stays put, and the second texture lookup for the height is saved.
  if (!shadows) {
    offset = Vector(0.0f, 0.0f, 0.0f);
    return;
  }
  float h;
  if (colorTex) {
    const Color c = colorTex->getTexColor(rc).color;
    h = (c.r + c.g + c.b) / 3.0f;
  } else {
    h = floatTex ? floatTex->getTexFloat(rc) : 0.0f;
  }
  // Negative heights are cut to 0, so the point moves only back against the ray: m = 2 and h =
  // 0.25 lift it by 0.5, while h = -0.25 leaves it.
  const float lifted = std::max(0.0f, m * h);
  offset = -rc.unitDirection * lifted;
}

Vector BumpBRDFSampler::bumpedNormal(const LumoContext &rc, const Vector &n) const {
  if (mapType == bumpMapAdditive) return moveByBump(n, bumpVector, rc.backSide);
  // For the remaining map types the map holds the whole normal, so n is ignored.
  if (mapType != bumpMapBump) return rc.backSide ? -bumpVector : bumpVector;
  return rotateByBump(n, bumpVector, rc.backSide);
}

Vector BumpBRDFSampler::getDiffuseNormal(const LumoContext &rc) {
  if (mapType != bumpMapBump && mapType != bumpMapAdditive) return rc.backSide ? -bumpVector : bumpVector;
  return bumpedNormal(rc, brdf->getDiffuseNormal(rc));
}

Color BumpBRDFSampler::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                            float probLight, int flags) {
  // The context is the calling thread's own; only its constness is the
  // interface's.
  auto &ctx = const_cast<LumoContext &>(rc);
  // The wrapped model reads its normal from the context, so the bumped one is swapped in for this
  // call only. Without the restore, the next eval would bump an already bumped normal.
  const Vector saved = ctx.normal;
  ctx.normal = bumpedNormal(ctx, saved);
  const Color out = brdf->eval(ctx, dir, lightColor, origLightColor, probLight, flags);
  ctx.normal = saved;
  return out;
}

void BumpBRDFSampler::traceForward(LumoContext &rc, int flags) {
  const Vector savedNormal = rc.normal, savedPoint = rc.hitPoint;
  rc.normal = bumpedNormal(rc, savedNormal);
  // The offset was computed for the side seen at creation, so it is reversed when the context is
  // now on the other side.
  if (mapType == bumpMapBump) rc.hitPoint = rc.backSide == side ? savedPoint + offset : savedPoint - offset;
  brdf->traceForward(rc, flags);
  writeBumpChannel(rc);
  rc.normal = savedNormal;
  rc.hitPoint = savedPoint;
}

// Computes the bump once, creates the base's sampler under the bumped context, and wraps it so
// that later calls can apply the same bump again. Returns null, with nothing left allocated from
// the pool, when the base gives no sampler.
BSDFSampler *newBumpedBSDF(LumoContext &rc, int flags, const BumpParams &params, BumpPool &pool) {
  if (!params.baseBSDF) return nullptr;
  if (params.passThrough()) return params.baseBSDF->newBSDF(rc, flags);
  // The pooled object first: the base's sampler is never left without a
  // wrapper to give it back through.
  CachedBRDF<BumpBRDFSampler> *s = pool.get(rc);
  if (!s) return nullptr;
  Vector bump, offset;
  params.compute(rc, bump, offset);
  const Vector savedNormal = rc.normal, savedPoint = rc.hitPoint;
  if (params.mapType != bumpMapBump) {
    rc.normal = rc.backSide ? -bump : bump;
  } else {
    rc.normal = rotateByBump(savedNormal, bump, rc.backSide);
    rc.hitPoint = savedPoint + offset;
  }
  // The base may read the normal and hit point while it sets itself up, so both must be changed
  // before this call and restored straight after it, including when it returns null.
  BSDFSampler *base = params.baseBSDF->newBSDF(rc, flags);
  rc.normal = savedNormal;
  rc.hitPoint = savedPoint;
  if (!base) {
    pool.put(rc, s);
    return nullptr;
  }
  // The pooled object can still hold values from an earlier hit, so these fields are all written
  // again; brdf is cleared so that no old pointer survives.
  s->bsdf = base;
  s->bumpVector = bump;
  s->offset = offset;
  s->side = rc.backSide;
  s->brdf = nullptr;
  s->mapType = params.mapType;
  return static_cast<BSDFSampler *>(s);
}

void deleteBumpedBSDF(LumoContext &rc, BSDFSampler *bsdf, const BumpParams &params, BumpPool &pool) {
  if (!params.baseBSDF || !bsdf) return;
  // With pass-through, bsdf is the base's own sampler and not a wrapper, so it must go to the base
  // and never to the pool.
  if (params.passThrough()) {
    params.baseBSDF->deleteBSDF(rc, bsdf);
    return;
  }
  giveBackWrapped(rc, *params.baseBSDF, pool, bsdf);
}

} // namespace LUtils
