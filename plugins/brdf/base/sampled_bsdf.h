// SampledBSDF: glossy reflection by a measured BRDF (MeasuredBRDFBitmap
// through its HalfVectorLobe), its rays drawn from the importance tables or
// uniformly over the hemisphere. One per shading point, on one thread.
#pragma once

#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/brdf_sampler.h"
#include "plugins/brdf/base/brdf_importance_table.h"

namespace LUtils {

class SampledBSDF : public BRDFSampler, public BSDFSampler {
public:
  // The inputs of one shading point, as the plug-in gathers them.
  struct Inputs {
    Color color{1.0f}, transparency{0.5f};
    float cutoff = 0.01f;
    int subdivs = 8, backSide = 0, importanceOn = 1, flags = 0;
    const BRDFImportanceTable *table = nullptr;
  };
  void setup(LumoContext &rc, const Inputs &in);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override;
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  int getNumSamples(const LumoContext &rc, int) override;
  Color getTransparency(const LumoContext &) override { return transparency; }
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;
  RenderChannelsInfo *getRenderChannels() override { return &RenderChannelsInfo::reflectChannels; }
  BRDFSampler *getBRDF(BSDFSide side) override;

  Color filter{0.0f};
  Color transparency{0.0f};
  int numSamples = 0;
  Vector shadingNormal, geomNormal;
  Vector tangent, bitangent, normal;
  Vector mirrorDir;
  int inactive = 1, backHit = 0, sideFlag = 1;
  const BRDFImportanceTable *table = nullptr;
  int importanceOn = 1;

private:
  void initFrame(const LumoContext &rc);
  Vector toLocal(const Vector &d) const;
  // The BRDF at the local pair, clamped at 0; black before the tables exist
  // or with either direction at or below the horizon.
  Color valueAt(const Vector &v, const Vector &l) const;
};

} // namespace LUtils
