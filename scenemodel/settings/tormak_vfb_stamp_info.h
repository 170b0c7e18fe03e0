// TormakVFBStampInfo: the frame-buffer stamp of the render settings: a stamp
// text and a few stored values that nothing in the system interprets.
#pragma once

#include <cstring>
#include <string>

#include "lumo/vfb_stamp_info.h"
#include "scenemodel/settings/settings_field_kinds.h"
#include "scenemodel/settings/structure_record.h"

namespace TmkLumoCore {

// The stamp's 60-byte block: from minor 2 a byte block (its length, then
// the bytes), in minor 1 the bare bytes. A stored block of another length
// fills the first min(length, 60) bytes; the rest keeps its default and
// bytes beyond 60 are skipped.
struct StampBlockKind {
  static constexpr unsigned kBytes = sizeof(LUtils::LumoVFBStampInfo::reserved_block);
  static constexpr int kBlockFrom = 2;
  using Member = unsigned char[kBytes];
  static constexpr bool kHasDefault = false, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, const Member &v) {
    a.WriteByteBlock(reinterpret_cast<const char *>(v), kBytes);
    return true;
  }
  static bool ReadFromMinor(QuickArchive &a, Member &v, int minor) {
    if (minor >= kBlockFrom) a.ReadByteBlock(v, kBytes, false);
    else a.ReadBytes(v, kBytes);
    return true;
  }
  static bool Equal(const Member &x, const Member &y) { return std::memcmp(x, y, kBytes) == 0; }
  static void Reset(Member &) = delete;
};

namespace SettingsField {
inline constexpr StampBlockKind StampBlock{};
} // namespace SettingsField

// Record 0.2; reads 0.1. The stamp text is UTF-8; a read replaces it, with
// the empty text too. No asset. Used on its owner's thread.
class TormakVFBStampInfo : public StructureRecord<TormakVFBStampInfo, LUtils::LumoVFBStampInfo, 2> {
public:
  std::string GetPluginType() const override { return "VFBStampInfo"; }

  // Record 0.2 in order.
  template <class V> void fields(V &v) {
    v(SettingsField::Int, reserved_int1);
    v(SettingsField::Int, reserved_int2);
    v(SettingsField::Int, reserved_int3);
    v(SettingsField::Text, text);
    v(SettingsField::StampBlock, reserved_block);
  }
};

extern template class StructureRecord<TormakVFBStampInfo, LUtils::LumoVFBStampInfo, 2>;

} // namespace TmkLumoCore
