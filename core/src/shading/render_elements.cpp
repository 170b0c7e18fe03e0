// The render elements of the core's shading: the split of the direct light,
// the forward shading's elements, the rays' filter and raw colour and the
// first hit's channels.
#include "core/src/shading/render_elements.h"

#include <algorithm>

#include "lumo/frame_data.h"
#include "lumo/interface_ids.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/bump.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shade_instance.h"

namespace LUtils {
namespace shading {

namespace {

// a / b per component where b is not 0; 0 elsewhere.
Color ratio(const Color &a, const Color &b) {
  Color r(0.0f);
  for (int i = 0; i < 3; ++i)
    if (b[i] != 0.0f) r[i] = a[i] / b[i];
  return r;
}

// The BRDF's diffuse reflectance, leaving nothing changed.
Color diffuseOf(BRDFSampler &brdf) {
  Color mult(1.0f);
  return brdf.getDiffuseColor(mult);
}

// Forwards every operation to a BRDF and, for each light sample, keeps the
// diffuse and specular parts of what the BRDF reflects apart (two
// evaluations, one per part) and what a white Lambert surface would get,
// shadowed and unshadowed. A light's samples are summed until it scales
// them (multiplyLight, the mean over its samples); samples of a light that
// never scales them count once.
class SplitLightBRDF final : public BRDFSampler {
public:
  explicit SplitLightBRDF(BRDFSampler &b) : b(b) {}

  Color getDiffuseColor(Color &m) override { return b.getDiffuseColor(m); }
  Vector getDiffuseNormal(const LumoContext &rc) override { return b.getDiffuseNormal(rc); }
  Color getLightMult(Color &m) override { return b.getLightMult(m); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &light, Color &orig, float p, int flags) override {
    if (flags & brdfEvalDiffuse) {
      const float c = std::max(0.0f, dotf(rc.normal, dir));
      pending[raw] += light * c;
      pending[unshadowed] += orig * c;
    }
    const int both = brdfEvalDiffuse | brdfEvalSpecular;
    Color d(0.0f), s(0.0f);
    if ((flags & both) == both) {
      // The first evaluation sees copies: the second changes the light as
      // one evaluation of both parts would.
      Color l = light, o = orig;
      d = b.eval(rc, dir, l, o, p, flags & ~brdfEvalSpecular);
      s = b.eval(rc, dir, light, orig, p, flags & ~brdfEvalDiffuse);
    } else if (flags & brdfEvalDiffuse) {
      d = b.eval(rc, dir, light, orig, p, flags);
    } else {
      s = b.eval(rc, dir, light, orig, p, flags);
    }
    pending[diffuse] += d;
    pending[specular] += s;
    return d + s;
  }
  void multiplyLight(float k) override {
    commit(k);
    b.multiplyLight(k);
  }
  void lightFinished(int v) override { b.lightFinished(v); }
  bool isActive() override { return b.isActive(); }
  void traceForward(LumoContext &rc, int flags) override { b.traceForward(rc, flags); }
  int getNumSamples(const LumoContext &rc, int i) override { return b.getNumSamples(rc, i); }
  Color getTransparency(const LumoContext &rc) override { return b.getTransparency(rc); }
  Color passColor(const LumoContext &rc, const Color &c) override { return b.passColor(rc, c); }
  Color getOpacity(const LumoContext &rc, int i) override { return b.getOpacity(rc, i); }
  LumoContext *getNewContext(const LumoContext &rc, int &id, int i) override { return b.getNewContext(rc, id, i); }
  float setupContext(const LumoContext &rc, LumoContext &child, float u, int i) override {
    return b.setupContext(rc, child, u, i);
  }
  RenderChannelsInfo *getRenderChannels() override { return b.getRenderChannels(); }
  int getNumSubBRDFs() override { return b.getNumSubBRDFs(); }
  BRDFSampler *getSubBRDF(int i, Color &w) override { return b.getSubBRDF(i, w); }
  Color getSelfIllumination(const LumoContext &rc) override { return b.getSelfIllumination(rc); }

  void commit(float k) {
    for (int i = 0; i < parts; ++i) {
      total[i] += pending[i] * k;
      pending[i] = Color(0.0f);
    }
  }

  enum Part { diffuse, specular, raw, unshadowed, parts };
  Color total[parts] = {};

private:
  BRDFSampler &b;
  Color pending[parts] = {};
};

// The camera-space position of p.
Vector cameraPoint(LumoContext &rc, const Vector &p) {
  LumoPluginRenderer *r = rc.renderer;
  return r ? r->worldToCamera() * p : p;
}

// The hit's motion over the frame on the image: the world velocity of the
// shade instance (per unit of sample time) across the frame's interval,
// projected at both ends.
void writeMotion(LumoContext &rc) {
  LumoPluginRenderer *r = rc.renderer;
  LumoFrameData *fd = r ? r->getFrameData() : nullptr;
  auto *si = static_cast<PluginBase *>(rc.shadeInstance);
  auto *osi = si ? static_cast<LumoSDK::ObjectShadeInstance *>(si->newInterface(EXT_OBJECT_SHADE_INSTANCE)) : nullptr;
  Vector v(0.0f, 0.0f, 0.0f);
  if (osi && fd) osi->getVelocity(v, rc);
  const Vector moved = rc.hitPoint + v * float(fd ? fd->frameEnd - fd->frameStart : 0.0);
  float a[2], b[2];
  Vector motion(0.0f, 0.0f, 0.0f);
  if (r && r->imagePosition(rc.hitPoint, a) && r->imagePosition(moved, b))
    motion = Vector(b[0] - a[0], b[1] - a[1], cameraPoint(rc, moved).z - cameraPoint(rc, rc.hitPoint).z);
  rc.channelWriter->writeVelocity(motion);
}

// The ids of the hit as grey levels: the object's id from the shade data,
// the face's material id from the surface information.
void writeIds(LumoContext &rc, uint64_t kept) {
  if (kept & aliasBit(aliasNodeID)) {
    auto *data = static_cast<PluginBase *>(rc.hit.lumoShadeData);
    auto *ids =
        data ? static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA)) : nullptr;
    if (ids && ids->hasIDs(rc)) rc.channelWriter->writeColor(aliasNodeID, Color(float(ids->getObjectID(0))));
  }
  if (kept & aliasBit(aliasMaterialID)) {
    auto *data = static_cast<PluginBase *>(rc.hitSurfaceData);
    auto *info = data ? static_cast<LumoSDK::SurfaceInfoInterface *>(data->newInterface(EXT_SURFACE_INFO)) : nullptr;
    if (info) rc.channelWriter->writeColor(aliasMaterialID, Color(float(info->getSurfaceMtlID(rc))));
  }
}

} // namespace

void NestedChannelWriter::addColor(int alias, const Color &value) {
  const uint64_t bit = aliasBit(alias);
  if (!bit) return;
  const int i = alias - aliasAtmosphere;
  values[i] = (written & bit) ? values[i] + value : value;
  written |= bit;
}

void NestedChannelWriter::scaleLight(const Color &factor) {
  for (uint64_t m = written & lightElements; m; m &= m - 1) values[__builtin_ctzll(m)] *= factor;
}

void NestedChannelWriter::flush() {
  for (uint64_t m = written; m; m &= m - 1) {
    const int i = __builtin_ctzll(m);
    to.addColor(aliasAtmosphere + i, values[i] * weight);
  }
  written = 0;
}

bool wantsDirectElements(LumoContext &rc) { return keptOf(rc, directAliases) != 0; }

Color directLightElements(LumoContext &rc, BRDFSampler &brdf) {
  LumoGlobalLightManager *m = rc.sequenceData ? rc.sequenceData->globalLightManager : nullptr;
  if (!m) return Color(0.0f);
  SplitLightBRDF split(brdf);
  const Color total = m->evalLight(rc, split);
  split.commit(1.0f);
  // The light returned is what the image gets: it is shared out in the
  // proportions of the two parts, so that the elements sum to it.
  const Color d = split.total[SplitLightBRDF::diffuse], s = split.total[SplitLightBRDF::specular];
  Color lighting = total;
  for (int i = 0; i < 3; ++i)
    if (d[i] + s[i] != 0.0f) lighting[i] = total[i] * (d[i] / (d[i] + s[i]));
  const Color specular = total - lighting;
  const Color raw = split.total[SplitLightBRDF::raw];
  const Color lost = split.total[SplitLightBRDF::unshadowed] - raw;
  LumoChannelWriter &w = *rc.channelWriter;
  w.addColor(aliasLighting, lighting);
  w.addColor(aliasSpecular, specular);
  w.addColor(aliasRawLight, raw);
  w.addColor(aliasRawShadow, lost);
  if (keptOf(rc, aliasBit(aliasShadow))) w.addColor(aliasShadow, diffuseOf(brdf) * lost);
  w.addColor(aliasTotalLight, lighting);
  w.addColor(aliasRawTotalLight, raw);
  return total;
}

void forwardElements(LumoContext &rc, BRDFSampler &brdf, const Color &forward, const Color &rays,
                     const Color &selfIllumination) {
  LumoChannelWriter &w = *rc.channelWriter;
  const Color diffuse = diffuseOf(brdf);
  // What the forward shading added besides its rays is the light the surface
  // gathered: GI, and through its diffuse filter the raw GI.
  const Color gi = forward - rays;
  const Color rawGI = ratio(gi, diffuse);
  w.addColor(aliasDiffuse, diffuse);
  w.addColor(aliasGI, gi);
  w.addColor(aliasRawGI, rawGI);
  w.addColor(aliasTotalLight, gi);
  w.addColor(aliasRawTotalLight, rawGI);
  w.addColor(aliasSelfIllumination, selfIllumination);
}

void rayElements(LumoContext &rc, const RenderChannelsInfo &ch, const Color &out, const Color &filter) {
  LumoChannelWriter &w = *rc.channelWriter;
  for (int i = 0; i < ch.count && i < 8; ++i) {
    const int alias = ch.aliases[i];
    w.addColor(alias, out);
    if (alias == aliasReflection) {
      w.addColor(aliasReflectionFilter, filter);
      w.addColor(aliasRawReflection, ratio(out, filter));
    } else if (alias == aliasRefraction) {
      w.addColor(aliasRefractionFilter, filter);
      w.addColor(aliasRawRefraction, ratio(out, filter));
    }
  }
}

void hitChannels(LumoContext &rc) {
  const uint64_t kept = keptOf(rc, hitAliases);
  if (kept & aliasBit(aliasZDepth)) rc.channelWriter->writeCameraDepth(cameraPoint(rc, rc.hitPoint).z);
  if (kept & aliasBit(aliasVelocity)) writeMotion(rc);
  writeIds(rc, kept);
  if (kept & aliasBit(aliasBumpNormal)) {
    const Vector v = bumpChannelVector(rc, rc.normal);
    rc.channelWriter->writeColor(aliasBumpNormal, Color(v.x, v.y, v.z));
  }
}

} // namespace shading
} // namespace LUtils
