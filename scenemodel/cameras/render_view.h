// RenderView: a view of the scene (plug-in type "RenderView"): an animated
// placement, a field of view and an image size.
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/archive/image_region.h"
#include "scenemodel/records/keyframed_kinds.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// An image region stored as its four corners; reading recomputes the size
// and clears the two fields a stored region never carries.
struct RegionKind : ValueKind<ImageRegion> {
  static constexpr bool kExported = false;
  static bool Write(QuickArchive &a, const ImageRegion &r) {
    a.WriteRegion(r);
    return true;
  }
  static bool Read(QuickArchive &a, ImageRegion &r) {
    a.ReadRegion(r);
    return true;
  }
};

namespace Field {
inline constexpr RegionKind Region{};
} // namespace Field

// 45 degrees in radians, as the single-precision pi / 180 times 45.
inline constexpr float kRenderViewFov = static_cast<float>(3.14159265358979323846 / 180.0) * 45.0f;

// Record 0.3; reads 0.1 and 0.2. `fov` is in radians, the image size in
// pixels. The asset holds only the image size; the regions, `second_real`,
// `third_real` and `animated_flag` are stored, copied and reset but carried
// by no asset. Reset sets only the key at time 0 of the keyframed values and
// leaves the placement with its one identity key. Used on its owner's thread.
class RenderView : public TormakSerializable, public TormakXMLSerializable {
public:
  RenderView() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  virtual void Reset() { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "RenderView"; }
  std::string GetCategory() const override { return "settings"; }

  // Every field equal, keys and interpolation included.
  bool operator==(const RenderView &other) const { return FieldsEqual(*this, other); }
  bool operator!=(const RenderView &other) const { return !(*this == other); }

  AnimatedTransform transform;
  ImageRegion first_region, second_region;
  AnimatedReal fov{true};
  AnimatedReal second_real{true};
  AnimatedReal third_real{true};
  int32_t img_width, img_height;
  AnimatedInt animated_flag{false};

  // Record 0.3 in order.
  template <class V> void fields(V &v) {
    v(Field::Region, first_region, DefaultImageRegion());
    v(Field::Region, second_region, DefaultImageRegion());
    v(Field::Int, img_width, 320, "img_width");
    v(Field::Int, img_height, 240, "img_height");
    v(Field::AnimatedReal, fov, kRenderViewFov);
    v(Field::AnimatedReal, second_real, 1.0f);
    v(Field::AnimatedReal, third_real, 1.0f);
    v(Field::AnimatedInt, animated_flag, 0);
    v(Field::ClearedKeyframes, transform);
  }
};

} // namespace TmkLumoCore
