// Field-list helpers of the light records: one call writes or reads a run of
// members in record order, each by the archive primitive of its type, and
// the asset frame every light's XML shares.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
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

// The asset URL of a light: the parent URL, a slash and the plug-in type.
inline std::wstring LightAssetUrl(const std::wstring &url, const std::string &pluginType) {
  return url + L"/" + Utf8OrAnsiToWide(pluginType);
}

// One named parameter of a light's asset; WriteLightAsset writes it by the
// XML call of its type (unsigned counts go out as int).
template <class T> struct LightParam {
  const char *name;
  const T &value;
};
template <class T> LightParam<T> Param(const char *name, const T &value) { return {name, value}; }

namespace light_io {

inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::Color &v) { w.WriteColorParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::Vector &v) { w.WriteVectorParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::Transform &v) { w.WriteTransformParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, float v) { w.WriteFloatParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, int32_t v) { w.WriteIntParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, uint32_t v) { w.WriteIntParam(n, static_cast<int>(v)); }
inline void PutParam(XMLAssetWriter &w, const char *n, bool v) { w.WriteBoolParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const std::wstring &v) { w.WriteStringParam(n, v); }

} // namespace light_io

// A light's whole asset: the frame and the parameters in the order given.
template <class... T>
void WriteLightAsset(XMLAssetWriter &writer, const std::wstring &url, const std::string &pluginType,
                     const LightParam<T> &...params) {
  BeginLightAsset(writer, url, pluginType);
  (light_io::PutParam(writer, params.name, params.value), ...);
  EndLightAsset(writer);
}

// Sets a light to its defaults and reads its version word. Returns the minor
// version when the record is 0.1 to 0.lastMinor, else 0 (a record this build
// does not read).
template <class Light> int ReadLightVersion(QuickArchive &archive, Light &light, int lastMinor) {
  light.Reset();
  uint32_t version = 0;
  archive.ReadUInt(version);
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > lastMinor) return 0;
  return minor;
}

// The record the omni, spot and rectangle lights share in shape. A light's
// Layout names four runs of its members, each a std::tie over a light or a
// const light: Early (0.1), EarlyTail (added by 0.2), Current (0.3) and
// Affect (the affect flags added by 0.4). The record is written as 0.4.
template <class Layout, class Light> void WriteLayeredLight(QuickArchive &archive, const Light &light) {
  archive.WriteUInt(MakeVersion(0, 4));
  std::apply([&](const auto &...f) { WriteFields(archive, f...); }, Layout::Current(light));
  std::apply([&](const auto &...f) { WriteFields(archive, f...); }, Layout::Affect(light));
}

template <class Layout, class Light> bool ReadLayeredLight(QuickArchive &archive, Light &light) {
  RecordReadCheck check(archive);
  const int minor = ReadLightVersion(archive, light, 4);
  if (minor == 0) return false;
  auto read = [&](auto &&run) { std::apply([&](auto &...f) { ReadFields(archive, f...); }, run); };
  if (minor <= 2) {
    read(Layout::Early(light));
    if (minor == 2) read(Layout::EarlyTail(light));
  } else {
    read(Layout::Current(light));
    if (minor == 4) read(Layout::Affect(light));
  }
  return check.Passed(true);
}

// Every member a layered light compares: Current then Affect.
template <class Layout, class Light> auto LayeredLightMembers(const Light &light) {
  return std::tuple_cat(Layout::Current(light), Layout::Affect(light));
}

// The defaults the omni, spot and rectangle lights share; each light then
// sets its own intensity and the members only it has.
template <class Light> void ResetLayeredLightDefaults(Light &l) {
  l.color = LUtils::Color(1.0f, 1.0f, 1.0f);
  l.shadowColor = LUtils::Color(0.0f, 0.0f, 0.0f);
  l.cutoffThreshold = 0.005f;
  l.shadowBias = 0.0f;
  l.storedFloat = 1.0f;
  l.units = 0;
  l.photonSubdivs = 500;
  l.causticSubdivs = 1000;
  l.storedInt = 3;
  l.enabled = l.shadows = true;
  l.transform.makeIdentity();
  l.affectDiffuse = l.affectSpecular = true;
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
