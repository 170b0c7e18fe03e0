// Field-list helpers of the light records: one call writes or reads a run of
// members in record order, each by the archive primitive of its type, and
// the asset frame every light's XML shares.
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

namespace light_io {

inline void Put(QuickArchive &a, const LUtils::Color &v) { a.WriteColor(v); }
inline void Put(QuickArchive &a, const LUtils::Vector &v) { a.WriteVector(v); }
inline void Put(QuickArchive &a, const LUtils::Transform &v) { a.WriteTransform(v); }
inline void Put(QuickArchive &a, float v) { a.WriteFloat(v); }
inline void Put(QuickArchive &a, uint32_t v) { a.WriteUInt(v); }
inline void Put(QuickArchive &a, int32_t v) { a.WriteInt(v); }
inline void Put(QuickArchive &a, bool v) { a.WriteBool(v); }
inline void Put(QuickArchive &a, const std::wstring &v) { a.WriteWString(v); }

inline void Get(QuickArchive &a, LUtils::Color &v) { a.ReadColor(v); }
inline void Get(QuickArchive &a, LUtils::Vector &v) { a.ReadVector(v); }
inline void Get(QuickArchive &a, LUtils::Transform &v) { a.ReadTransform(v); }
inline void Get(QuickArchive &a, float &v) { a.ReadFloat(v); }
inline void Get(QuickArchive &a, uint32_t &v) { a.ReadUInt(v); }
inline void Get(QuickArchive &a, int32_t &v) { a.ReadInt(v); }
inline void Get(QuickArchive &a, bool &v) { a.ReadBool(v); }
inline void Get(QuickArchive &a, std::wstring &v) { a.ReadWString(v); }

} // namespace light_io

// Writes the members in the order given.
template <class... Fields>
void WriteFields(QuickArchive &archive, const Fields &...fields) {
  (light_io::Put(archive, fields), ...);
}

// Reads the members in the order given. Single reads report nothing; the
// caller's RecordReadCheck notices a record that ends early.
template <class... Fields>
void ReadFields(QuickArchive &archive, Fields &...fields) {
  (light_io::Get(archive, fields), ...);
}

// The asset frame of a light: Asset (category "light", empty layout), plugin
// and parameters, then the caller's parameters, then EndLightAsset.
inline void BeginLightAsset(XMLAssetWriter &writer, const std::wstring &url, const std::string &pluginType) {
  writer.BeginAsset(url, "light", "");
  writer.BeginPlugin(pluginType, "light");
  writer.BeginParameters();
}

inline void EndLightAsset(XMLAssetWriter &writer) {
  writer.EndParameters();
  writer.EndPlugin();
  writer.EndAsset();
}

// The sun's own parameters, shared by the sun light and the sky texture that
// carries a copy of them: their defaults.
template <class Sun> void ResetSunParameters(Sun &s) {
  s.up_vector = LUtils::Vector(0.0f, 0.0f, 1.0f);
  s.shadowBias = 0.0f;
  s.turbidity = 3.0f;
  s.water_vapour = 2.0f;
  s.intensity_multiplier = s.size_multiplier = 1.0f;
  s.photon_radius = 50.0f;
  s.photon_emit_distance = 150.0f;
  s.ozone = 0.35f;
  s.photonSubdivs = 500;
  s.causticSubdivs = 1000;
  s.shadow_subdivs = 8;
  s.shadows = true;
}

} // namespace TmkLumoCore
