// GenChannelUVW: texture coordinates from a mesh mapping channel, placed by
// two component transforms (kind 4, plug-in type "UVWGenChannel").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/transform/transform_components.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2: the two computed transforms, wraps and channel, then both
// component records; 0.1 is read too. Reading never resets first, so fields
// an old record lacks keep their values. The computed transforms follow the
// components only through UpdateMatrices, which WriteXML runs and Serialize
// does not.
class GenChannelUVW : public TableRecord<GenChannelUVW, BaseUVW> {
public:
  GenChannelUVW() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return UVWKind::Channel; }
  void UpdateMatrices() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "UVWGenChannel"; }

  LUtils::Transform uvw_transform; // computed from uvw_components
  LUtils::Transform tex_transform; // computed from tex_components
  TransformComponents uvw_components;
  TransformComponents tex_components;
  int32_t wrap_u, wrap_v;
  int32_t uvw_channel; // mesh mapping channel

  // Record 0.2 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Transform, uvw_transform, LUtils::Transform(1));
    v(Field::Transform, tex_transform, LUtils::Transform(1), "tex_transform", 2);
    v(Field::Int, wrap_u, 0, "wrap_u", 3);
    v(Field::Int, wrap_v, 0, "wrap_v", 4);
    v(Field::Int, uvw_channel, 1, "uvw_channel", 5);
    v(Field::Placement, uvw_components, "uvw_transform", 1);
    v(Field::Placement, tex_components);
  }
};

} // namespace TmkLumoCore
