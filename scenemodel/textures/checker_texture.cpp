// CheckerTexture: default pattern, record and asset.
#include "scenemodel/textures/checker_texture.h"

#include "scenemodel/textures/acolor_texture.h"

namespace TmkLumoCore {

// Builds the default checker pattern and passes record and asset to the shared helpers.
// ResetFields runs before the three children are assigned, since `fields` lists no default for
// them. Each reset makes new colour textures, so checkers don't share their defaults.
void CheckerTexture::Reset() {
  ResetFields(*this);
  white_color = std::make_shared<AColorTexture>(LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f));
  black_color = std::make_shared<AColorTexture>(LUtils::AColor(0.0f, 0.0f, 0.0f, 1.0f));
  uvwgen = CreateUVWGen(UVWKind::PlanarWorld);
}

bool CheckerTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool CheckerTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

void CheckerTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
