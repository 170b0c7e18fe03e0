// The samplers of the SSS2 BRDF: a Lambert lobe with roughness, the
// subsurface model at one shading point (dipole diffusion over the
// illumination map, closed-form or marched single scattering, light through
// thin parts for shadow rays) and the phase-function BRDF of the marched
// single scattering. All lengths are scene units.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "plugins/brdf/base/sss2_light_map.h"
#include "plugins/brdf/base/sss2_profile.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;

// What every sampler of one SSS2 plug-in reads: the map and the per-frame
// constants. Written at renderBegin and frameBegin only.
struct SSS2Settings {
  SSSLightMap lightMap;
  float ior = 1.5f;
  int subdivs = 8;
  float phaseG = 0.0f;
  float channelScale[3] = {1.0f, 1.0f, 1.0f};
  int singleScatter = 1;
  int frontScatter = 1;
  int backScatter = 1;
  int scatterGI = 0;
  int traceDepth = 5;
  float lodThreshold = 4.0f;
  float blur = 1.2f;
  float fdr = 0.0f;
  float A = 1.0f;
  float singleWeight = 0.0f;
  float albedoTable[sss2TableRows][3] = {};

  // fdr, A, singleWeight and the albedo table from ior, phaseG,
  // channelScale and singleScatter.
  void computeTables();
};

// Lambert reflection, flattened towards grazing light by roughness.
class DiffuseBRDF_roughness : public BRDFSampler, public BSDFSampler {
public:
  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  BRDFSampler *getBRDF(BSDFSide side) override {
    return twoSided || side == BSDFSideFront ? static_cast<BRDFSampler *>(this) : nullptr;
  }
  LumoVolume *getVolume(const LumoContext &) override { return nullptr; }

  Color color{0.0f};
  int gathering = 0;
  float roughness = 0.0f;
  int twoSided = 1;
  Vector normal{0.0f, 0.0f, 1.0f};
};

// What the plug-in hands the model at a shading point.
struct SSS2Inputs {
  Color diffuse{0.81f, 0.81f, 0.69f};
  Color radius{0.92f, 0.52f, 0.175f}; // centimetres
  float unitScale = 100.0f;           // centimetres per scene unit
  int prepassRate = -1;
  int traced = 0;
};

class FastSSS2BSDF : public DiffuseBRDF_roughness {
public:
  void setup(LumoContext &rc, const SSS2Settings *s, const SSS2Inputs &in);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void multiplyLight(float m) override { lightSum *= m; }
  void lightFinished(int) override {
    lightTotal += lightSum;
    lightSum = Color(0.0f);
  }
  void traceForward(LumoContext &rc, int flags) override;
  Color getTransparency(const LumoContext &rc) override;
  BRDFSampler *getBRDF(BSDFSide side) override {
    return side == BSDFSideBack ? nullptr : static_cast<BRDFSampler *>(this);
  }

  // The colour of traceForward: the whole subsurface shading of the point.
  Color shadeSSS(LumoContext &rc, int flag);
  // The dipole-weighted irradiance of the map's clusters around the point.
  Color diffuseEstimate(LumoContext &rc);
  Color singleTerm(LumoContext &rc, int flag);

  const SSS2Settings *settings = nullptr;
  Color diffuse{0.0f};
  Color sigmaA{0.0f}, sigmaSp{0.0f}, alphaP{0.0f}, sigmaTp{0.0f}, sigmaTr{0.0f}, D{0.0f}, halfSigmaS{0.0f}, Rd{0.0f},
      sigmaT{0.0f}, albedo{0.0f}, zr{0.0f}, zv{0.0f};
  int direct = 1;
  int backSide = 0;
  int traced = 0;
  Color radiusScale{1.0f};
  Color lightSum{0.0f};
  Color lightTotal{0.0f};
};

// Henyey-Greenstein scattering of the medium at a point inside the object.
class PhaseFunctionBRDF : public BRDFSampler, public BSDFSampler {
public:
  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void traceForward(LumoContext &rc, int flags) override;
  Color getTransparency(const LumoContext &) override { return Color(0.5f); }
  BRDFSampler *getBRDF(BSDFSide) override { return this; }
  LumoVolume *getVolume(const LumoContext &) override { return nullptr; }

  Color color{0.0f}; // sigma_s / 2 of the medium
  const SSS2Settings *settings = nullptr;
};

// The Henyey-Greenstein phase function times 4 pi: (1 - g^2) / (1 + g^2 -
// 2 g cos)^(3/2), cos between the light and the ray direction.
float sss2Phase(float g, float cosine);

// A unit direction refracted at the normal with index eta: into the
// object when d points against n, out of it otherwise; total internal
// reflection mirrors a leaving ray, and an entering ray that would need it
// takes a fixed steep direction.
Vector sss2Refract(const Vector &d, const Vector &n, float eta);

} // namespace LUtils
