// The texture family: creating a texture by kind code and the kind names.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_texture.h"

namespace TmkLumoCore {

// A new default texture of the kind (0 to 12); empty for any other code.
std::shared_ptr<BaseTexture> CreateTexture(int kind);

// Indexed by texture kind code: "Bitmap", "Fresnel", "UVW", "Noise",
// "Checker", "AColor", "Grid", "Cloth", "Bulge", "Invert", "Blend", "Ramp", "Sky".
constexpr int kTextureKindCount = 13;
extern const std::wstring TextureKindNames[kTextureKindCount];

// The table's entry; the empty text for a code outside 0 to 12.
std::wstring TextureKindName(int kind);

} // namespace TmkLumoCore
