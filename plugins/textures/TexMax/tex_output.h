// TexOutput: a colour texture passed through the common adjustments, with a
// strength for its bump gradient.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// Without texmap the colour is white and there is no bump.
class TexOutput : public CommonTexture {
public:
  explicit TexOutput(LumoPluginDesc *desc) : CommonTexture(desc, 0) {}
  static void params(LumoSDK::Params<TexOutput> p);

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;
  Vector evalBumpGradient(const LumoContext &rc, bool &uvwValid) override;

private:
  TextureInterface *texmap;
  float bumpAmount;
};

} // namespace LumoTextures
