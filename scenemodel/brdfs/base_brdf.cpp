// Base_BRDF: the base record and the record steps shared by the layer kinds.
#include "scenemodel/brdfs/base_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/texture_factory.h"

namespace TmkLumoCore {

void Base_BRDF::ResetBase() {
  ResetFields(*this);
  name = Utf8OrAnsiToWide(GetPluginType());
}

bool Base_BRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 4), *this); }

bool Base_BRDF::Deserialize(QuickArchive &a) {
  ResetBase();
  return ReadRecord(a, *this, 4, false);
}

bool ReadTextureSlot(QuickArchive &a, std::shared_ptr<BaseTexture> &texture) {
  return ReadChildSlot(a, texture, CreateTexture);
}

} // namespace TmkLumoCore
