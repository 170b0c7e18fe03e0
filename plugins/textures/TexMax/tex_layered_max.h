// TexLayeredMax: layers of textures composited from the bottom up, each with
// an optional mask, a blend rule and an opacity; an optional float texture
// scales the composite.
#pragma once

#include <vector>

#include "lumo/plugin_list.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// frameBegin resolves the layers, masks, rules and opacities into tables
// that frameEnd frees; evaluations only read them.
class TexLayeredMax : public CommonTexture {
public:
  explicit TexLayeredMax(LumoPluginDesc *desc) : CommonTexture(desc, 0) {}
  static void params(LumoSDK::Params<TexLayeredMax> p);

  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  // Composites the layer colour c (alpha ca) weighted by m onto acc by rule;
  // a number without a rule leaves acc as it is.
  static void composite(AColor &acc, const AColor &c, float m, int rule);
  // The running bounds [lo, hi] after a layer of bounds [lmin, lmax] by rule.
  static void compositeBounds(AColor &lo, AColor &hi, const AColor &lmin, const AColor &lmax, int rule);

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  // Without a textured layer the colour is (0, 0, 0, 0), and so are the
  // bounds; otherwise they start from the first textured layer's own, which
  // is composited by rule 0 whatever its number.
  void evalColorBounds(AColor &min, AColor &max) override;
  Vector evalBumpGradient(const LumoContext &, bool &uvwValid) override {
    uvwValid = true;
    return Vector(0.0f, 0.0f, 0.0f);
  }

private:
  void freeTables();

  LUtils::LumoPluginList textures;
  LUtils::LumoPluginList masks;
  LumoSDK::Param blendModes;
  LumoSDK::Param opacities;
  TextureFloatInterface *alpha;
  std::vector<TextureInterface *> layerTable;
  std::vector<TextureInterface *> maskTable;
  std::vector<int> modeTable;
  std::vector<float> opacityTable;
};

} // namespace LumoTextures
