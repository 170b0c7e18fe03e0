// TexXSILayered: a stack of colour textures over the first, each optionally
// masked (by a float texture, its own alpha or intensity, or a threshold)
// and composited by one of fifteen premultiplied blends with a weight; an
// optional float texture scales the result.
#pragma once

#include <vector>

#include "lumo/plugin_list.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// frameBegin resolves the lists into per-layer arrays that frameEnd frees;
// evaluations only read them, and keep their mask values on the stack.
class TexXSILayered : public CommonTexture {
public:
  explicit TexXSILayered(LumoPluginDesc *desc) : CommonTexture(desc, 0) {}
  static void params(LumoSDK::Params<TexXSILayered> p);

  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  static constexpr int maxBlendMode = 14;
  // The result so far R after the masked layer L with weight x in mode;
  // false (R unchanged) for a mode without a blend.
  static bool blend(int mode, AColor &R, const AColor &L, float x);
  // The mask of mode f, started at v when start is set and otherwise carried
  // in m from the previous masked layer, applied to L.
  static void applyMask(AColor &L, int f, float v, bool start, float &m);

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;
  Vector evalBumpGradient(const LumoContext &, bool &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  struct Layer {
    TextureInterface *texture = nullptr;
    TextureFloatInterface *mask = nullptr;
    // A layer that lists fewer entries than textures takes these.
    int blendMode = 0;
    int maskMode = 0;
    float weight = 1.0f;
    float threshold = 0.0f;
  };
  void freeLayers();

  LUtils::LumoPluginList textures;
  LUtils::LumoPluginList maskTextures;
  LumoSDK::Param maskModes;
  LumoSDK::Param blendModes;
  TextureFloatInterface *alpha;
  LumoSDK::Param weights;
  LumoSDK::Param maskThresholds;
  std::vector<Layer> layers;
};

} // namespace LumoTextures
