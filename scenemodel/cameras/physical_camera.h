// PhysicalCamera: the physical camera's settings (kind 0, plug-in type
// "CameraPhysical"): film, lens, shutter, exposure, focus and aperture blades.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scenemodel/records/base_camera.h"
#include "scenemodel/records/keyframed_kinds.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/settings/settings_assets.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

namespace Field {
// The camera's keyframed lengths; minor 1 stores only their key at time 0,
// as a float.
inline constexpr AnimatedValueKind<float, 2> CameraLength{};
} // namespace Field

// Record 0.2; reads 0.1. Flags are 4-byte ints (0 off, anything else on).
// The renderer's camera plug-in gives the values their units; the record
// keeps them as set. The camera has no asset of its own: the all-settings
// record writes its values as the settings document's CameraPhysical asset
// (the keyframed lengths at time 0), so WriteXML writes nothing. Used on
// its owner's thread.
class PhysicalCamera : public BaseCamera {
public:
  PhysicalCamera() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return CameraKind::Physical; }
  std::shared_ptr<BaseCamera> Clone() const override { return std::make_shared<PhysicalCamera>(*this); }
  // The keyframed lengths only get their key at time 0 back.
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &, std::wstring) override {}
  std::string GetPluginType() const override { return "CameraPhysical"; }
  std::string GetCategory() const override { return "settings"; }

  // Every field equal, exactly.
  bool operator==(const PhysicalCamera &other) const { return FieldsEqual(*this, other); }
  bool operator!=(const PhysicalCamera &other) const { return !(*this == other); }

  int32_t type;
  float film_width;
  AnimatedReal focal_length{true};
  float zoom_factor, distortion, f_number, lens_shift, shutter_speed, shutter_angle, shutter_offset, latency, ISO;
  int32_t specify_focus;
  AnimatedReal focus_distance{true};
  int32_t targeted;
  float target_distance, dof_display_threshold;
  int32_t exposure;
  LUtils::Color white_balance;
  int32_t vignetting, blades_enable, blades_num;
  float blades_rotation, center_bias, anisotropy;
  int32_t use_dof, use_moblur, subdivs;

  // Record 0.2 in order, which is also the order of the parameters.
  template <class V> void fields(V &v) {
    using S = SettingsAsset;
    v(Field::Int, type, 0, InSettings(S::CameraPhysical, 2, "type"));
    v(Field::Float, film_width, 36.0f, InSettings(S::CameraPhysical, 3, "film_width"));
    v(Field::CameraLength, focal_length, 40.0f, InSettings(S::CameraPhysical, 4, "focal_length"));
    v(Field::Float, zoom_factor, 1.0f, InSettings(S::CameraPhysical, 5, "zoom_factor"));
    v(Field::Float, distortion, 0.0f, InSettings(S::CameraPhysical, 6, "distortion"));
    v(Field::Float, f_number, 8.0f, InSettings(S::CameraPhysical, 7, "f_number"));
    v(Field::Float, lens_shift, 0.0f, InSettings(S::CameraPhysical, 8, "lens_shift"));
    v(Field::Float, shutter_speed, 30.0f, InSettings(S::CameraPhysical, 9, "shutter_speed"));
    v(Field::Float, shutter_angle, 180.0f, InSettings(S::CameraPhysical, 10, "shutter_angle"));
    v(Field::Float, shutter_offset, 0.0f, InSettings(S::CameraPhysical, 11, "shutter_offset"));
    v(Field::Float, latency, 0.0f, InSettings(S::CameraPhysical, 12, "latency"));
    v(Field::Float, ISO, 200.0f, InSettings(S::CameraPhysical, 13, "ISO"));
    v(Field::IntAsBool, specify_focus, 0, InSettings(S::CameraPhysical, 14, "specify_focus"));
    v(Field::CameraLength, focus_distance, 200.0f, InSettings(S::CameraPhysical, 15, "focus_distance"));
    v(Field::IntAsBool, targeted, 0, InSettings(S::CameraPhysical, 16, "targeted"));
    v(Field::Float, target_distance, 200.0f, InSettings(S::CameraPhysical, 17, "target_distance"));
    v(Field::Float, dof_display_threshold, 0.0f, InSettings(S::CameraPhysical, 18, "dof_display_threshold"));
    v(Field::IntAsBool, exposure, 1, InSettings(S::CameraPhysical, 19, "exposure"));
    v(Field::Color, white_balance, LUtils::Color(1.0f), InSettings(S::CameraPhysical, 20, "white_balance"));
    v(Field::IntAsBool, vignetting, 1, InSettings(S::CameraPhysical, 21, "vignetting"));
    v(Field::IntAsBool, blades_enable, 0, InSettings(S::CameraPhysical, 22, "blades_enable"));
    v(Field::Int, blades_num, 5, InSettings(S::CameraPhysical, 23, "blades_num"));
    v(Field::Float, blades_rotation, 0.0f, InSettings(S::CameraPhysical, 24, "blades_rotation"));
    v(Field::Float, center_bias, 0.0f, InSettings(S::CameraPhysical, 25, "center_bias"));
    v(Field::Float, anisotropy, 0.0f, InSettings(S::CameraPhysical, 26, "anisotropy"));
    v(Field::IntAsBool, use_dof, 0, InSettings(S::CameraPhysical, 27, "use_dof"));
    v(Field::IntAsBool, use_moblur, 0, InSettings(S::CameraPhysical, 28, "use_moblur"));
    v(Field::Int, subdivs, 6, InSettings(S::CameraPhysical, 29, "subdivs"));
  }
};

} // namespace TmkLumoCore
