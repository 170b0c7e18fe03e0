// TexXSIFabric: a plain weave of threads along u and v crossing over and
// under in a checkerboard, with gaps, rounded shading across each thread and
// optional noise in position, width and brightness.
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

class TexXSIFabric : public XsiMappedTexture {
public:
  explicit TexXSIFabric(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIFabric> p);
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *uthreadColor;
  TextureInterface *vthreadColor;
  TextureInterface *gapColor;
  float uthreadWidth;
  float vthreadWidth;
  float uWave;
  float vWave;
  float randomness;
  float widthVariation;
  float brightVariation;
};

} // namespace LumoTextures
