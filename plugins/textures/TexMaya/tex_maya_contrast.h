// TexMayaContrast: the contrast of a colour raised or lowered around a
// per-channel bias point, through the cached texture base.
#pragma once

#include "plugins/textures/TexMaya/lumo_cached_texture.h"

namespace LumoTextures {

// The contrast curve of one channel: value v, contrast c, bias b. The bias
// maps to 0.5; 0 and 1 stay for 0 < b < 1 and c > 0.
float mayaContrast(float v, float c, float b);

// Unset inputs use value (0, 0, 0, 1), contrast 2 and bias 0.5. Members
// change only at frameBegin.
class TexMayaContrast : public LumoCachedTexture {
public:
  explicit TexMayaContrast(LumoPluginDesc *desc) : LumoCachedTexture(desc) {}
  static void params(LumoSDK::Params<TexMayaContrast> p);

  void getTexColorBounds(AColor &min, AColor &max) override;

protected:
  void evalColor(AColor &result, const LumoContext &rc) override;

private:
  TextureInterface *value;
  TextureInterface *contrast;
  TextureInterface *bias;
  AColor valueFallback{0.0f, 0.0f, 0.0f, 1.0f};
  AColor contrastFallback{2.0f, 2.0f, 2.0f, 1.0f};
  AColor biasFallback{0.5f, 0.5f, 0.5f, 1.0f};
};

} // namespace LumoTextures
