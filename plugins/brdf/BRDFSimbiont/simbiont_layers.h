// The two layer models only the procedural-shader BSDF uses: a perfect
// mirror (MirrorBRDF) and a self-illumination layer (LightBSDF), and its
// glass (ShaderGlassBRDF). All live inside the pooled layered BSDF of one
// render thread.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "plugins/brdf/base/glass_bsdf.h"

namespace LUtils {

class LumoContext;
template <class T> class Table;

// The render channel a self-illuminating layer writes its colour to.
constexpr int selfIllumChannel = 104;

// Clamps the transparency to [0, 1], makes the filter colour *
// max(0, 1 - transparency) clamped to [0, 1], and scales it by the caustics
// factor of the context's surface properties on caustics rays.
void layerFilter(const LumoContext &rc, const Color &color, Color &transparency, Color &filter);
// The given trace depth, or the renderer's global one for -1 or when the
// renderer forces its depth on every material.
int layerTraceDepth(const LumoContext &rc, int depth);

class MirrorBRDF : public BRDFSampler, public BSDFSampler {
public:
  Color filter{0.0f};
  Color transparency{1.0f};
  int inactive = 1;
  int backHit = 0;
  int sideFlag = 0;
  int traceReflections = 0;

  void setup(const LumoContext &rc, const Color &color, const Color &transparency, float cutoff, int passThrough,
             int sideFlag, int traceReflections, int traceDepth);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  Color getTransparency(const LumoContext &) override { return transparency; }
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;
  RenderChannelsInfo *getRenderChannels() override;
  BRDFSampler *getBRDF(BSDFSide side) override;
};

class LightBSDF : public BRDFSampler, public BSDFSampler {
public:
  Color color{0.0f};
  Color transparency{1.0f};
  // Render-channel indices that also get the colour; null for none.
  const Table<int> *channels = nullptr;
  int sideFlag = 0;
  int backHit = 0;
  int alwaysLit = 1;

  void setup(const LumoContext &rc, const Color &color, const Color &transparency, int sideFlag, int alwaysLit,
             const Table<int> *channels);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void traceForward(LumoContext &rc, int flags) override;
  Color getTransparency(const LumoContext &rc) override;
  Color getSelfIllumination(const LumoContext &) override { return color; }
  BRDFSampler *getBRDF(BSDFSide side) override;
};

// Clear glass that refracts with the index it is given, whatever medium the
// ray travels in, hands the core the volume it is given as the one behind
// it, and stops refracting at its own trace depth.
class ShaderGlassBRDF : public GlassBRDF {
public:
  // in.traceDepth: -1 (or a renderer that forces its depth) for the render's.
  void setup(LumoContext &rc, const GlassInputs &in, LumoVolume *volume);
  LumoVolume *getVolume(const LumoContext &) override { return volume; }

  LumoVolume *volume = nullptr;
};

// Side rule of the layer models: with the side flag set the model answers
// side 0 for a front hit and side 1 for a back hit; with it clear every side
// but 1.
BRDFSampler *layerSide(BRDFSampler *model, BSDFSide side, int sideFlag, int backHit);

} // namespace LUtils
