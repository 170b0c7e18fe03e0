// TexXSINormalMap: a tangent-space normal map turned into a direction in
// the frame of the shading normal and a per-vertex tangent given as a colour.
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

// Reads its inputs at the shading context, never the uvw point; members
// change only at frameBegin.
class TexXSINormalMap : public XsiMappedTexture {
public:
  explicit TexXSINormalMap(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSINormalMap> p);

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *color, *tangents, *dirTex;
  int tangentsAreUnbiased;
};

} // namespace LumoTextures
