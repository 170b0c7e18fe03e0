// Steps shared by the reflection layers: the default Fresnel texture, the
// Fresnel choice of older records, and the complemented reflection they
// export as the plug-in's transparency.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_texture.h"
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

// The plug-in's "transparency" is the complement of the layer's reflection,
// so the texture's asset is written from an inverted deep copy under
// ownUrl + "/" + childName; the layer's own texture is left unchanged.
void WriteInvertedTextureAsset(XMLAssetWriter &writer, const std::shared_ptr<BaseTexture> &texture,
                               const std::wstring &ownUrl, const wchar_t *childName);

} // namespace TmkLumoCore
