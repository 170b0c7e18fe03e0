// MayaProjectionTex: a mapped texture that shows its base texture wherever
// its generator maps the shading point validly. The base texture is asked at
// the unchanged context: the projected uvw only selects where it shows.
#pragma once

#include "plugins/textures/base/mapped_texture.h"

namespace LumoTextures {

// Without a base texture: the nouvw_color texture, else mid grey, and a
// warning at every frame start. No bump of its own.
class MayaProjectionTex : public MappedTexture {
public:
  explicit MayaProjectionTex(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<MayaProjectionTex> p);

  void frameBegin(LumoRenderer *renderer) override;

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;

private:
  TextureInterface *baseTexture;
};

} // namespace LumoTextures
