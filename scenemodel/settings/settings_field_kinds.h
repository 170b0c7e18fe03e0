// Field kinds of the render-settings records, whose members are those of the
// core's settings structures (LumoParams, LumoFrameData, LumoVFBStampInfo).
// The structures set their own defaults, so these records reset by assigning
// a new structure and their table entries name no default:
//   v(SettingsField::Int, image_sampler.filter_on);
//   v(SettingsField::Double, t, "t");
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/records/record_fields.h"
#include "scenemodel/settings/settings_assets.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

// A member whose default is its structure's: the table's Reset does not
// apply to it.
template <class K> struct StructureMemberKind : K {
  static constexpr bool kHasDefault = false;
  static void Reset(typename K::Member &) = delete;
};

// Floats go out as real parameters.
struct RealKind : ValueKind<float> {
  static void Param(XMLAssetWriter &w, const char *name, const float &v, const std::wstring &) {
    w.WriteRealParam(name, v);
  }
};

// A double in 8 bytes; its asset parameter is the value narrowed to float.
struct DoubleKind {
  using Member = double;
  static constexpr bool kHasDefault = true, kExported = true, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, double v) {
    a.WriteDouble(v);
    return true;
  }
  static bool Read(QuickArchive &a, double &v) {
    a.ReadDouble(v);
    return true;
  }
  static bool Equal(double x, double y) { return x == y; }
  static void Param(XMLAssetWriter &w, const char *name, const double &v, const std::wstring &) {
    w.WriteRealParam(name, static_cast<float>(v));
  }
};

// A narrow text held as UTF-8. Written as UTF-8 (a text that is not valid
// UTF-8 is taken in the ANSI code page first); a read replaces it with what
// the record holds, the empty text included.
struct Utf8TextKind {
  using Member = std::string;
  static constexpr bool kHasDefault = true, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, const std::string &v) {
    a.WriteWString(Utf8OrAnsiToWide(v));
    return true;
  }
  static bool Read(QuickArchive &a, std::string &v) {
    std::wstring text;
    a.ReadWString(text);
    v = WideToUtf8(text);
    return true;
  }
  static bool Equal(const std::string &x, const std::string &y) { return x == y; }
};

// Members of the structures that a record does not store: compared and
// copied, never read or written, so they keep their defaults through a read.
inline constexpr ByHandOption NotStored{};

namespace SettingsField {
inline constexpr StructureMemberKind<ValueKind<int32_t>> Int{};
// A 0-or-1 int; its parameters are bools.
inline constexpr StructureMemberKind<IntAsBoolKind> Flag{};
inline constexpr StructureMemberKind<ValueKind<uint32_t>> UInt{};
inline constexpr StructureMemberKind<RealKind> Float{};
inline constexpr StructureMemberKind<DoubleKind> Double{};
inline constexpr StructureMemberKind<ValueKind<LUtils::Color>> Color{};
inline constexpr StructureMemberKind<ValueKind<LUtils::Transform>> Transform{};
inline constexpr StructureMemberKind<Utf8TextKind> Text{};
} // namespace SettingsField

} // namespace TmkLumoCore
