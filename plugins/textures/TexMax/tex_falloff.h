// TexFalloff: two colours blended by a falloff at the shading point (the
// angle between a direction and the normal, Fresnel reflectance, or the
// distance from the camera); the falloff is also the float output
// `blend_output`, and a float texture `blend_input` can replace it.
#pragma once

#include "plugins/textures/TexMax/blending_texture_3d.h"

namespace LumoTextures {

// The falloff value, from the fields its owner binds. An output of its
// owner: it names no plug-in of its own.
class TexFalloffFloat : public TextureFloatInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }

  // The direction that direction_type selects at rc.
  Vector direction(const LumoContext &rc) const;

  int type;
  int directionType;
  float fresnelIor;
  float distNear;
  float distFar;
  Vector explicitDir;
  // Read by the owner only.
  TextureFloatInterface *blendInput;
};

// The Fresnel reflectance, for light along -d of index ior, at a surface of
// unit normal n; 1 at exactly grazing incidence.
float falloffFresnel(const Vector &d, const Vector &n, float ior);

class TexFalloff : public Blending_Texture_3d {
public:
  explicit TexFalloff(LumoPluginDesc *desc) : Blending_Texture_3d(desc, 0) {}
  static void params(LumoSDK::Params<TexFalloff> p);

  // Unclamped only for the distance blend with dist_extrapolate.
  float blendValue(const LumoContext &rc, bool &clamp) override;
  Vector blendGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }

  TexFalloffFloat falloff;

private:
  int distExtrapolate;
};

} // namespace LumoTextures
