// Base_BRDF: the base record and the record steps shared by the layer kinds.
#include "scenemodel/brdfs/base_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/textures/texture_tree.h"

namespace TmkLumoCore {

void Base_BRDF::ResetBase() {
  name = Utf8OrAnsiToWide(GetPluginType());
  flag_a = true;
  flag_b = false;
  flag_c = false;
}

bool Base_BRDF::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 4));
  a.WriteWString(name);
  a.WriteBool(flag_a);
  a.WriteBool(flag_b);
  a.WriteBool(flag_c);
  return true;
}

bool Base_BRDF::Deserialize(QuickArchive &a) {
  ResetBase();
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 4) return false;
  // Each minor added one flag behind the name.
  a.ReadWString(name);
  if (minor >= 2) a.ReadBool(flag_a);
  if (minor >= 3) a.ReadBool(flag_b);
  if (minor >= 4) a.ReadBool(flag_c);
  return check.Passed(true);
}

void ReadTexturePath(QuickArchive &a, std::shared_ptr<BaseTexture> &texture) {
  std::wstring path;
  a.ReadWString(path);
  texture = CreateBitmapTextureForFile(path);
}

bool ReadTextureSlot(QuickArchive &a, std::shared_ptr<BaseTexture> &texture) {
  return ReadChildSlot(a, texture, CreateTexture);
}

} // namespace TmkLumoCore
