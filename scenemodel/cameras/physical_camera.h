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
#include "utils/math/math.h"

namespace TmkLumoCore {

namespace Field {
// The camera's keyframed lengths; minor 1 stores only their key at time 0,
// as a float.
inline constexpr AnimatedValueKind<float, 2> CameraLength{};
} // namespace Field

// Record 0.2; reads 0.1. Flags are 4-byte ints (0 off, anything else on).
// The renderer's camera plug-in gives the values their units; the record
// keeps them as set. The camera has no asset of its own: the all-settings record writes its values into the settings
// document, so WriteXML writes nothing. Used on its owner's thread.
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

  // Record 0.2 in order.
  template <class V> void fields(V &v) {
    v(Field::Int, type, 0);
    v(Field::Float, film_width, 36.0f);
    v(Field::CameraLength, focal_length, 40.0f);
    v(Field::Float, zoom_factor, 1.0f);
    v(Field::Float, distortion, 0.0f);
    v(Field::Float, f_number, 8.0f);
    v(Field::Float, lens_shift, 0.0f);
    v(Field::Float, shutter_speed, 30.0f);
    v(Field::Float, shutter_angle, 180.0f);
    v(Field::Float, shutter_offset, 0.0f);
    v(Field::Float, latency, 0.0f);
    v(Field::Float, ISO, 200.0f);
    v(Field::Int, specify_focus, 0);
    v(Field::CameraLength, focus_distance, 200.0f);
    v(Field::Int, targeted, 0);
    v(Field::Float, target_distance, 200.0f);
    v(Field::Float, dof_display_threshold, 0.0f);
    v(Field::Int, exposure, 1);
    v(Field::Color, white_balance, LUtils::Color(1.0f));
    v(Field::Int, vignetting, 1);
    v(Field::Int, blades_enable, 0);
    v(Field::Int, blades_num, 5);
    v(Field::Float, blades_rotation, 0.0f);
    v(Field::Float, center_bias, 0.0f);
    v(Field::Float, anisotropy, 0.0f);
    v(Field::Int, use_dof, 0);
    v(Field::Int, use_moblur, 0);
    v(Field::Int, subdivs, 6);
  }
};

} // namespace TmkLumoCore
