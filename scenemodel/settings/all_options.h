// AllOptions: the whole render-settings record of a model: the render
// parameters, frame data, frame-buffer stamp and physical camera as
// sub-records, and the environment, image output, render channels, colour
// mapping and file names as fields of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/cameras/physical_camera.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/settings/settings_assets.h"
#include "scenemodel/settings/tormak_frame_data.h"
#include "scenemodel/settings/tormak_options_base.h"
#include "scenemodel/settings/tormak_params.h"
#include "scenemodel/settings/tormak_vfb_stamp_info.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// The render-channel ids: a count and the ids, each 4 bytes. Reading keeps
// only the ids from 100 to 132 (compared as unsigned, so negative ids go
// too); in minor 0 the id 8 stands for 123. Records before minor 21 add
// their ids after those the list holds (its defaults), later ones replace
// them. A count the bytes left cannot hold fails the record.
struct ChannelIdsKind {
  using Member = std::vector<int32_t>;
  static constexpr bool kHasDefault = true, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  static constexpr uint32_t kFirstId = 100, kLastId = 132;
  static constexpr uint32_t kMinor0Id = 8, kMinor0IdNow = 123;
  static constexpr int kReplaceFrom = 21;
  static bool Write(QuickArchive &a, const Member &ids) {
    a.WriteLength(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) a.WriteLength(static_cast<uint32_t>(id));
    return true;
  }
  static bool ReadFromMinor(QuickArchive &a, Member &ids, int minor) {
    uint32_t count = 0;
    if (!a.ReadCount(count, 4)) return false;
    if (minor >= kReplaceFrom) ids.clear();
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t id = 0;
      a.ReadLength(id);
      if (minor == 0 && id == kMinor0Id) id = kMinor0IdNow;
      if (id >= kFirstId && id <= kLastId) ids.push_back(static_cast<int32_t>(id));
    }
    return true;
  }
  static bool Equal(const Member &x, const Member &y) { return x == y; }
  static void Reset(Member &ids, const Member &d) { ids = d; }
};

// A file name of the settings: at most 2047 characters, up to its first
// zero character, which is what the record stores and what a read keeps of
// a longer stored name.
struct SettingsFileNameKind : ValueKind<std::wstring> {
  static constexpr bool kExported = false;
  static constexpr size_t kMaxChars = 2047;
  static std::wstring Held(const std::wstring &name) {
    return name.substr(0, std::min(std::wcslen(name.c_str()), kMaxChars));
  }
  static bool Write(QuickArchive &a, const std::wstring &name) {
    a.WriteWString(Held(name));
    return true;
  }
  static bool Read(QuickArchive &a, std::wstring &name) {
    std::wstring stored;
    a.ReadWString(stored);
    name = Held(stored);
    return true;
  }
  static bool Equal(const std::wstring &x, const std::wstring &y) { return Held(x) == Held(y); }
};

// filter_type: the settings plug-in numbers the kinds 1 and 2 the other way
// round, so its parameter exchanges them; every other kind goes out as
// stored.
struct ImageFilterTypeKind : ValueKind<int32_t> {
  static int32_t ForPlugin(int32_t stored) { return stored == 1 ? 2 : stored == 2 ? 1 : stored; }
};

// override_focal_dist: its parameter is the flag inverted (1 for a stored 0,
// 0 for any other value).
struct InvertedFlagKind : ValueKind<int32_t> {};

namespace Field {
inline constexpr ChannelIdsKind ChannelIds{};
inline constexpr ImageFilterTypeKind ImageFilterType{};
inline constexpr InvertedFlagKind InvertedFlag{};
inline constexpr SettingsFileNameKind SettingsFileName{};
// A settings sub-record stored inline by its own Serialize and Deserialize.
template <class R> inline constexpr NestedKind<R> SubRecord{};
} // namespace Field

// Record 1.23; reads the minors 0 to 9 and 16 to 23 of major 1 (10 to 15
// are refused). A read resets first, so members an older minor lacks keep
// their defaults; a read that fails in a sub-record or a child stops there.
// Copies share the four textures. Flags are 0-or-1 ints. Used on its
// owner's thread.
//
// WriteXML writes the settings document: for each of the 21 settings
// plug-ins (settings/settings_assets.h, in that order) an Assets element of
// its own holding its Asset at url + "/" + the plug-in type, every
// parameter written whatever its value. The environment's textures write
// their assets first, in the same Assets element, at the environment's url +
// "/bg_texture" and so on. It only reads the record.
class AllOptions : public TormakOptionsBase {
public:
  static constexpr int kMajor = 1, kMinor = 23;

  AllOptions() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  // The defaults, with the settings' own values for a few render parameters.
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "AllOptions"; }

  // True for the minors of major 1 that Deserialize reads.
  static bool IsReadableMinor(int minor) { return (minor >= 0 && minor <= 9) || (minor >= 16 && minor <= kMinor); }

  // Every member equal; textures by their own IsEqual.
  bool operator==(const AllOptions &other) const { return FieldsEqual(*this, other); }
  bool operator!=(const AllOptions &other) const { return !(*this == other); }

  TormakParams params;
  TormakFrameData frame_data;
  TormakVFBStampInfo stamp_info;
  LUtils::Color bg_color, gi_color, reflect_color, refract_color, reserved_color;
  std::shared_ptr<BaseTexture> bg_tex, gi_tex, reflect_tex, refract_tex;
  std::vector<int32_t> channel_ids;
  int32_t use_gi, use_bg, use_reflect, use_refract;
  int32_t filter_type, img_height, img_width;
  int32_t override_fov, override_viewport, reserved_int1, reserved_int2, img_rawFile, save_render;
  int32_t reserved_int3, override_focal_dist, reserved_int4, reserved_int5, reserved_int6, reserved_int7;
  std::wstring reserved_text;
  float reserved_float1, reserved_float2, fov;
  float gi_color_mult, bg_color_mult, reflect_color_mult, refract_color_mult;
  float gi_tex_mult, bg_tex_mult, reflect_tex_mult, refract_tex_mult;
  float filter_size, reserved_float3, img_pixelAspect, zdepth_black, zdepth_white;
  int32_t zdepth_clamp;
  PhysicalCamera camera;
  int32_t camera_on, override_focal_length, gamma_correct_rgb, gamma_correct_ldr_textures;
  float input_gamma;
  int32_t reserved_int8, do_animation, frame_rate;
  float frames_per_second;
  int32_t reserved_int9, specify_film_width;
  std::wstring img_file, lmimg_file, im_file, im_auto_save_file, lc_file, lc_auto_save_file, pm_file, pm_auto_save_file,
      caustics_file, caustics_auto_save_file;

  // Record 1.23 in order; Since gives the first minor that holds a field.
  // InSettings names the settings-document parameters a field feeds; the
  // sub-records name theirs in their own tables.
  template <class V> void fields(V &v) {
    using S = SettingsAsset;
    v(Field::SubRecord<TormakParams>, params);
    v(Field::SubRecord<TormakFrameData>, frame_data);
    v(Field::SubRecord<TormakVFBStampInfo>, stamp_info);
    v(Field::SubRecord<PhysicalCamera>, camera, Since(5));
    v(Field::OptionalTexture, bg_tex, InSettings(S::Environment, 3, "bg_tex").Step(L"bg_texture"));
    v(Field::OptionalTexture, gi_tex, InSettings(S::Environment, 7, "gi_tex").Step(L"gi_texture"));
    v(Field::Color, bg_color, LUtils::Color(0.0f), InSettings(S::Environment, 2, "bg_color"));
    v(Field::Color, gi_color, kGiColor, InSettings(S::Environment, 6, "gi_color"));
    v(Field::IntAsBool, use_gi, 0, InSettings(S::Environment, 5, "use_gi"));
    v(Field::IntAsBool, use_bg, 0, InSettings(S::Environment, 1, "use_bg"));
    v(Field::ImageFilterType, filter_type, 5, InSettings(S::ImageFilter, 2, "type"));
    v(Field::Int, img_height, 600, InSettings(S::Output, 2, "img_height"));
    v(Field::Int, img_width, 800, InSettings(S::Output, 1, "img_width"));
    v(Field::IntAsBool, override_fov, 0, InSettings(S::Camera, 7, "override_fov").UserData());
    v(Field::IntAsBool, override_viewport, 0,
      InSettings(S::Output, 18, "override_viewport").UserData().Label("Override Viewport"));
    v(Field::Int, reserved_int2, 0);
    v(Field::Int, reserved_int1, 0);
    v(Field::IntAsBool, img_rawFile, 0, InSettings(S::Output, 5, "img_rawFile"));
    v(Field::IntAsBool, save_render, 0, InSettings(S::Output, 20, "save_render").UserData());
    v(Field::InvertedFlag, override_focal_dist, 1, InSettings(S::CameraDof, 1, "override_focal_dist").UserData(),
      Since(2));
    v(Field::Int, reserved_int4, 1, Since(3));
    v(Field::IntAsBool, camera_on, 0, InSettings(S::CameraPhysical, 1, "on"), Since(5));
    v(Field::IntAsBool, override_focal_length, 0, InSettings(S::CameraPhysical, 31, "override_focal_length").UserData(),
      Since(6));
    v(Field::Float, fov, 45.0f, InSettings(S::Camera, 4, "fov"));
    v(Field::Float, gi_color_mult, 1.0f, InSettings(S::Environment, 8, "gi_mult").If(!gi_tex));
    v(Field::Float, bg_color_mult, 1.0f, InSettings(S::Environment, 4, "bg_mult").If(!bg_tex));
    v(Field::Float, gi_tex_mult, 1.0f, InSettings(S::Environment, 8, "gi_mult").If(gi_tex != nullptr));
    v(Field::Float, bg_tex_mult, 1.0f, InSettings(S::Environment, 4, "bg_mult").If(bg_tex != nullptr));
    v(Field::Float, filter_size, 1.5f, InSettings(S::ImageFilter, 3, "size"));
    v(Field::Float, img_pixelAspect, 1.0f, InSettings(S::Output, 3, "img_pixelAspect"));
    v(Field::Float, reserved_float3, 1.333f);
    v(Field::Float, zdepth_black, 0.0f, InSettings(S::RenderChannels, 2, "zdepth_black"), Since(4));
    v(Field::Float, zdepth_white, 1000.0f, InSettings(S::RenderChannels, 3, "zdepth_white"), Since(4));
    v(Field::IntAsBool, zdepth_clamp, 1, InSettings(S::RenderChannels, 1, "zdepth_clamp"), Since(4));
    v(Field::ChannelIds, channel_ids, DefaultChannelIds(),
      InSettings(S::RenderChannels, 4, "channel_names").Label("VFB Channels"));
    v(Field::SettingsFileName, img_file, L"", InSettings(S::Output, 4, "img_file"));
    v(Field::SettingsFileName, lmimg_file, L"",
      InSettings(S::Output, 17, "lmimg_file").UserData().Label("LMImage Output File"));
    v(Field::SettingsFileName, im_file, L"", InSettings(S::IrradianceMap, 19, "file"));
    v(Field::SettingsFileName, im_auto_save_file, L"", InSettings(S::IrradianceMap, 27, "auto_save_file"));
    v(Field::SettingsFileName, lc_file, L"", InSettings(S::LightCache, 13, "file"));
    v(Field::SettingsFileName, lc_auto_save_file, L"", InSettings(S::LightCache, 16, "auto_save_file"));
    v(Field::SettingsFileName, pm_file, L"", InSettings(S::PhotonMap, 6, "file"));
    v(Field::SettingsFileName, pm_auto_save_file, L"", InSettings(S::PhotonMap, 12, "auto_save_file"));
    v(Field::SettingsFileName, caustics_file, L"", InSettings(S::Caustics, 7, "file"));
    v(Field::SettingsFileName, caustics_auto_save_file, L"", InSettings(S::Caustics, 10, "auto_save_file"));
    v(Field::Color, reserved_color, LUtils::Color(0.5f), Since(1));
    v(Field::Int, reserved_int3, 1, Since(1));
    v(Field::IntAsBool, gamma_correct_rgb, 0, InSettings(S::ColorMapping, 1, "gamma_correct_rgb").UserData(), Since(7));
    v(Field::IntAsBool, gamma_correct_ldr_textures, 0,
      InSettings(S::ColorMapping, 2, "gamma_correct_ldr_textures").UserData(), Since(7));
    v(Field::IntAsBool, do_animation, 0, InSettings(S::Output, 19, "do_animation").UserData(), Since(8));
    v(Field::Int, frame_rate, 0, InSettings(S::Output, 21, "frame_rate").UserData(), Since(8));
    v(Field::Float, frames_per_second, 30.0f, InSettings(S::Output, 6, "frames_per_second"), Since(8));
    v(Field::Color, reflect_color, LUtils::Color(0.0f), InSettings(S::Environment, 10, "reflect_color"), Since(9));
    v(Field::Color, refract_color, LUtils::Color(0.0f), InSettings(S::Environment, 14, "refract_color"), Since(9));
    v(Field::Float, reflect_color_mult, 1.0f, InSettings(S::Environment, 12, "reflect_mult").If(!reflect_tex),
      Since(9));
    v(Field::Float, refract_color_mult, 1.0f, InSettings(S::Environment, 16, "refract_mult").If(!refract_tex),
      Since(9));
    v(Field::Float, reflect_tex_mult, 1.0f, InSettings(S::Environment, 12, "reflect_mult").If(reflect_tex != nullptr),
      Since(9));
    v(Field::Float, refract_tex_mult, 1.0f, InSettings(S::Environment, 16, "refract_mult").If(refract_tex != nullptr),
      Since(9));
    v(Field::IntAsBool, use_reflect, 0, InSettings(S::Environment, 9, "use_reflect"), Since(9));
    v(Field::IntAsBool, use_refract, 0, InSettings(S::Environment, 13, "use_refract"), Since(9));
    v(Field::OptionalTexture, reflect_tex, InSettings(S::Environment, 11, "reflect_tex").Step(L"reflect_texture"),
      Since(9));
    v(Field::OptionalTexture, refract_tex, InSettings(S::Environment, 15, "refract_tex").Step(L"refract_texture"),
      Since(9));
    v(Field::Int, reserved_int5, 0, Since(16));
    v(Field::Float, reserved_float1, 0.0f, Since(17));
    v(Field::Float, reserved_float2, 0.0f, Since(17));
    v(Field::Float, input_gamma, 2.2f, InSettings(S::ColorMapping, 3, "input_gamma").UserData(), Since(18));
    v(Field::Int, reserved_int8, 1, Since(19));
    v(Field::Int, reserved_int6, 1, Since(20));
    v(Field::Int, reserved_int7, 0, Since(20));
    v(Field::Text, reserved_text, L"", Since(20));
    v(Field::Int, reserved_int9, 0, Since(22));
    v(Field::IntAsBool, specify_film_width, 0, InSettings(S::CameraPhysical, 30, "specify_film_width").UserData(),
      Since(23));
  }

private:
  // (0.8, 229/255, 1): a pale sky blue.
  static constexpr LUtils::Color kGiColor{0.8f, 229.0f / 255.0f, 1.0f};
  static const std::vector<int32_t> &DefaultChannelIds();
};

} // namespace TmkLumoCore
