// Kind code -> texture, and the kind names.
#include "scenemodel/textures/texture_factory.h"

#include "scenemodel/records/kind_codes.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/bulge_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/cloth_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/ramp_texture.h"
#include "scenemodel/textures/sky_texture.h"
#include "scenemodel/textures/uvw_texture.h"

namespace TmkLumoCore {

// Turns a texture kind code into a name by table lookup and into a new texture by a switch. The
// table is indexed by position, so its order has to match the TextureKind values. A new kind needs
// an entry here, a case in the switch and a higher kTextureKindCount. An unknown code is no error:
// it gives an empty text or an empty pointer.
const std::wstring TextureKindNames[kTextureKindCount] = {L"Bitmap", L"Fresnel", L"UVW",   L"Noise", L"Checker",
                                                          L"AColor", L"Grid",    L"Cloth", L"Bulge", L"Invert",
                                                          L"Blend",  L"Ramp",    L"Sky"};

std::wstring TextureKindName(int kind) {
  // Tested before indexing because the code can be any int: 12 gives "Sky", while 13 and -1 give
  // the empty text.
  if (kind < 0 || kind >= kTextureKindCount) return std::wstring();
  return TextureKindNames[kind];
}

std::shared_ptr<BaseTexture> CreateTexture(int kind) {
  switch (kind) {
  case TextureKind::Bitmap: return std::make_shared<BitmapTexture>();
  case TextureKind::Fresnel: return std::make_shared<FresnelTexture>();
  case TextureKind::UVW: return std::make_shared<UVWTexture>();
  case TextureKind::Noise: return std::make_shared<NoiseTexture>();
  case TextureKind::Checker: return std::make_shared<CheckerTexture>();
  case TextureKind::AColor: return std::make_shared<AColorTexture>();
  case TextureKind::Grid: return std::make_shared<GridTexture>();
  case TextureKind::Cloth: return std::make_shared<ClothTexture>();
  case TextureKind::Bulge: return std::make_shared<BulgeTexture>();
  case TextureKind::Invert: return std::make_shared<InvertTexture>();
  case TextureKind::Blend: return std::make_shared<BlendTexture>();
  case TextureKind::Ramp: return std::make_shared<RampTexture>();
  case TextureKind::Sky: return std::make_shared<SkyTexture>();
  // Callers have to test the result, since a code such as 13 ends here with an empty pointer.
  default: return nullptr;
  }
}

} // namespace TmkLumoCore
