// Steps shared by the reflection layers: the default Fresnel texture, the
// Fresnel choice of older records, and the reflection colour and texture
// they export as the plug-in's transparency, complemented.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// A new FresnelTexture at its defaults.
std::shared_ptr<BaseTexture> NewDefaultFresnel();

// Older records store the Fresnel choice as an index of refraction and a
// switch: a switch other than 0 replaces the texture by a new Fresnel
// texture with that index, whatever the record gave.
void ApplyStoredFresnel(std::shared_ptr<BaseTexture> &texture, int fresnelSwitch, float fresnelIor);

// (max(0, 1 - r), max(0, 1 - g), max(0, 1 - b)): the plug-in's
// "transparency" for the layer's reflection colour.
LUtils::Color ComplementColor(const LUtils::Color &c);

// The texture's asset written from an inverted deep copy under childUrl; the
// layer's own texture is left unchanged.
void WriteInvertedTextureAsset(XMLAssetWriter &writer, const std::shared_ptr<BaseTexture> &texture,
                               const std::wstring &childUrl);

// The reflection colour: stored as it is, exported as its complement.
struct ComplementColorKind : ValueKind<LUtils::Color> {
  static void Param(XMLAssetWriter &w, const char *name, const LUtils::Color &v, const std::wstring &) {
    w.WriteColorParam(name, ComplementColor(v));
  }
};

// The reflection texture: an optional texture whose asset is written with
// inverted colours.
struct InvertedTextureKind : OptionalTextureKind {
  static void Asset(XMLAssetWriter &w, const Member &c, const std::wstring &childUrl) {
    WriteInvertedTextureAsset(w, c, childUrl);
  }
};

namespace Field {
inline constexpr ComplementColorKind ComplementColor{};
inline constexpr InvertedTextureKind InvertedTexture{};
} // namespace Field

} // namespace TmkLumoCore
