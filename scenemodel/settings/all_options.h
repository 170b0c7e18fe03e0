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

namespace Field {
inline constexpr ChannelIdsKind ChannelIds{};
inline constexpr SettingsFileNameKind SettingsFileName{};
// A settings sub-record stored inline by its own Serialize and Deserialize.
template <class R> inline constexpr NestedKind<R> SubRecord{};
} // namespace Field

// Record 1.23; reads the minors 0 to 9 and 16 to 23 of major 1 (10 to 15
// are refused). A read resets first, so members an older minor lacks keep
// their defaults; a read that fails in a sub-record or a child stops there.
// Copies share the four textures. Flags are 0-or-1 ints. WriteXML writes
// nothing: the settings document, which reads these members, is not part of
// the record. Used on its owner's thread.
class AllOptions : public TormakOptionsBase {
public:
  static constexpr int kMajor = 1, kMinor = 23;

  AllOptions() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  // The defaults, with the settings' own values for a few render parameters.
  void Reset() override;

  void WriteXML(XMLAssetWriter &, std::wstring) override {}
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
  template <class V> void fields(V &v) {
    v(Field::SubRecord<TormakParams>, params);
    v(Field::SubRecord<TormakFrameData>, frame_data);
    v(Field::SubRecord<TormakVFBStampInfo>, stamp_info);
    v(Field::SubRecord<PhysicalCamera>, camera, Since(5));
    v(Field::OptionalTexture, bg_tex);
    v(Field::OptionalTexture, gi_tex);
    v(Field::Color, bg_color, LUtils::Color(0.0f));
    v(Field::Color, gi_color, kGiColor);
    v(Field::Int, use_gi, 0);
    v(Field::Int, use_bg, 0);
    v(Field::Int, filter_type, 5);
    v(Field::Int, img_height, 600);
    v(Field::Int, img_width, 800);
    v(Field::Int, override_fov, 0);
    v(Field::Int, override_viewport, 0);
    v(Field::Int, reserved_int2, 0);
    v(Field::Int, reserved_int1, 0);
    v(Field::Int, img_rawFile, 0);
    v(Field::Int, save_render, 0);
    v(Field::Int, override_focal_dist, 1, Since(2));
    v(Field::Int, reserved_int4, 1, Since(3));
    v(Field::Int, camera_on, 0, Since(5));
    v(Field::Int, override_focal_length, 0, Since(6));
    v(Field::Float, fov, 45.0f);
    v(Field::Float, gi_color_mult, 1.0f);
    v(Field::Float, bg_color_mult, 1.0f);
    v(Field::Float, gi_tex_mult, 1.0f);
    v(Field::Float, bg_tex_mult, 1.0f);
    v(Field::Float, filter_size, 1.5f);
    v(Field::Float, img_pixelAspect, 1.0f);
    v(Field::Float, reserved_float3, 1.333f);
    v(Field::Float, zdepth_black, 0.0f, Since(4));
    v(Field::Float, zdepth_white, 1000.0f, Since(4));
    v(Field::Int, zdepth_clamp, 1, Since(4));
    v(Field::ChannelIds, channel_ids, DefaultChannelIds());
    v(Field::SettingsFileName, img_file, L"");
    v(Field::SettingsFileName, lmimg_file, L"");
    v(Field::SettingsFileName, im_file, L"");
    v(Field::SettingsFileName, im_auto_save_file, L"");
    v(Field::SettingsFileName, lc_file, L"");
    v(Field::SettingsFileName, lc_auto_save_file, L"");
    v(Field::SettingsFileName, pm_file, L"");
    v(Field::SettingsFileName, pm_auto_save_file, L"");
    v(Field::SettingsFileName, caustics_file, L"");
    v(Field::SettingsFileName, caustics_auto_save_file, L"");
    v(Field::Color, reserved_color, LUtils::Color(0.5f), Since(1));
    v(Field::Int, reserved_int3, 1, Since(1));
    v(Field::Int, gamma_correct_rgb, 0, Since(7));
    v(Field::Int, gamma_correct_ldr_textures, 0, Since(7));
    v(Field::Int, do_animation, 0, Since(8));
    v(Field::Int, frame_rate, 0, Since(8));
    v(Field::Float, frames_per_second, 30.0f, Since(8));
    v(Field::Color, reflect_color, LUtils::Color(0.0f), Since(9));
    v(Field::Color, refract_color, LUtils::Color(0.0f), Since(9));
    v(Field::Float, reflect_color_mult, 1.0f, Since(9));
    v(Field::Float, refract_color_mult, 1.0f, Since(9));
    v(Field::Float, reflect_tex_mult, 1.0f, Since(9));
    v(Field::Float, refract_tex_mult, 1.0f, Since(9));
    v(Field::Int, use_reflect, 0, Since(9));
    v(Field::Int, use_refract, 0, Since(9));
    v(Field::OptionalTexture, reflect_tex, Since(9));
    v(Field::OptionalTexture, refract_tex, Since(9));
    v(Field::Int, reserved_int5, 0, Since(16));
    v(Field::Float, reserved_float1, 0.0f, Since(17));
    v(Field::Float, reserved_float2, 0.0f, Since(17));
    v(Field::Float, input_gamma, 2.2f, Since(18));
    v(Field::Int, reserved_int8, 1, Since(19));
    v(Field::Int, reserved_int6, 1, Since(20));
    v(Field::Int, reserved_int7, 0, Since(20));
    v(Field::Text, reserved_text, L"", Since(20));
    v(Field::Int, reserved_int9, 0, Since(22));
    v(Field::Int, specify_film_width, 0, Since(23));
  }

private:
  // (0.8, 229/255, 1): a pale sky blue.
  static constexpr LUtils::Color kGiColor{0.8f, 229.0f / 255.0f, 1.0f};
  static const std::vector<int32_t> &DefaultChannelIds();
};

} // namespace TmkLumoCore
