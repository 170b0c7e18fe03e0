// The reflection layers' Fresnel defaults, complemented colours and inverted texture assets.
#include "scenemodel/brdfs/reflection_texture.h"

#include <algorithm>

#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/texture_tree.h"

namespace TmkLumoCore {

// Makes the Fresnel textures that the reflection layers start with or take from older records, and
// turns their reflection colour and texture into the complements that are exported.
std::shared_ptr<BaseTexture> NewDefaultFresnel() { return std::make_shared<FresnelTexture>(); }

void ApplyStoredFresnel(std::shared_ptr<BaseTexture> &texture, int fresnelSwitch, float fresnelIor) {
  if (fresnelSwitch == 0) return;
  auto fresnel = std::make_shared<FresnelTexture>();
  fresnel->fresnel_ior = fresnelIor;
  texture = fresnel;
}

LUtils::Color ComplementColor(const LUtils::Color &c) {
  // Clamped at 0 but not at 1: a channel of 0.25 gives 0.75, 1.5 gives 0 and -0.5 gives 1.5.
  return LUtils::Color(std::max(0.0f, 1.0f - c.r), std::max(0.0f, 1.0f - c.g), std::max(0.0f, 1.0f - c.b));
}

void WriteInvertedTextureAsset(XMLAssetWriter &writer, const std::shared_ptr<BaseTexture> &texture,
                               const std::wstring &childUrl) {
  if (!texture) return;
  std::shared_ptr<BaseTexture> inverted = texture->Clone();
  // Inverting the layer's own texture instead of the clone would change it with each export.
  InvertTextureColors(inverted);
  inverted->WriteXML(writer, childUrl);
}

} // namespace TmkLumoCore
