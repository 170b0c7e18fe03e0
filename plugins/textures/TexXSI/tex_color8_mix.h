// TexColor8Mix: a base colour with up to seven colour layers composited over
// it in layer order, each by its own blend mode and colour-valued weight.
#pragma once

#include <vector>

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

// The layers in use are listed at frameBegin; evaluations only read the list.
class TexColor8Mix : public MappedTexture {
public:
  explicit TexColor8Mix(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexColor8Mix> p);
  void frameBegin(LumoRenderer *renderer) override;

  // The colour so far B after a layer of colour C and weight w in mode; a
  // mode without a blend (outside 0 to 16) leaves B.
  static AColor blend(int mode, const AColor &B, const AColor &C, const AColor &w);
  static constexpr int layerCount = 7;
  static constexpr int maxMode = 16;
  // The layers in use this frame.
  int activeCount() const { return int(active.size()); }

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

  struct Layer {
    TextureInterface *color;
    int mode;
    TextureInterface *weight;
    int alpha;
    int inuse;
  };

protected:
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &, const Vector &, const Vector &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  const Layer &layer(int i) const;

  TextureInterface *baseColor;
  Layer layer1, layer2, layer3, layer4, layer5, layer6, layer7;
  std::vector<Layer> active;
};

} // namespace LumoTextures
