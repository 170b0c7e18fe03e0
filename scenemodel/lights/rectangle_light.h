// RectangleLight: the area light (kind 3, plug-in type "LightRectangle").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. Sizes and intensity go out as stored.
class RectangleLight : public TableRecord<RectangleLight, BaseLight> {
public:
  // Without this call the plain floats, integers and flags would hold indeterminate values, as
  // none has an initialiser.
  RectangleLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Rectangle; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "LightRectangle"; }

  LUtils::Color color, shadowColor;
  // storedFloat, like storedInt below, is carried through the record but has no asset parameter.
  float cutoffThreshold, shadowBias, intensity, storedFloat;
  int32_t units;
  uint32_t subdivs, causticSubdivs, photonSubdivs;
  int32_t storedInt;
  bool doubleSided, invisible, lightPortal, noDecay, enabled, storeWithIrradianceMap, ignoreLightNormals, shadows;
  LUtils::Transform transform;
  float u_size, v_size;
  bool affectDiffuse, affectSpecular, affectReflections;

  // Record 0.4 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    // One table serves both orders: the sequence of calls is the record, the trailing number the
    // asset place. The 25 entries less the two unnamed ones give places 1 to 23.
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::Color, shadowColor, LUtils::Color(0.0f), "shadowColor", 2);
    v(Field::Float, cutoffThreshold, 0.005f, "cutoffThreshold", 3);
    v(Field::Float, shadowBias, 0.0f, "shadowBias", 4);
    v(Field::Float, intensity, 30.0f, "intensity", 5);
    v(Field::Float, storedFloat, 1.0f);
    v(Field::Int, units, 0, "units", 8);
    v(Field::UInt, subdivs, 8, "subdivs", 11);
    // Here the caustic count is stored before the photon count, the reverse of OmniLight. Both are
    // UInt, so swapping the two lines would still read without an error but would exchange the
    // values, 1000 and 500 by default.
    v(Field::UInt, causticSubdivs, 1000, "causticSubdivs", 10);
    v(Field::UInt, photonSubdivs, 500, "photonSubdivs", 9);
    v(Field::Int, storedInt, 3);
    v(Field::Bool, doubleSided, false, "doubleSided", 13);
    v(Field::Bool, invisible, false, "invisible", 14);
    v(Field::Bool, lightPortal, false, "lightPortal", 15);
    v(Field::Bool, noDecay, false, "noDecay", 16);
    v(Field::Bool, enabled, true, "enabled", 12);
    v(Field::Bool, storeWithIrradianceMap, false, "storeWithIrradianceMap", 17);
    v(Field::Bool, ignoreLightNormals, true, "ignoreLightNormals", 18);
    v(Field::Bool, shadows, true, "shadows", 19);
    // The transform is entry 20 of the record yet comes last in the asset, at place 23.
    v(Field::Transform, transform, LUtils::Transform(1), "transform", 23);
    // The sizes follow the transform in the record but sit at places 6 and 7 in the asset, right
    // after intensity.
    v(Field::Float, u_size, 1.0f, "u_size", 6);
    v(Field::Float, v_size, 1.0f, "v_size", 7);
    // The three affect flags exist from 0.4 on; they stand at the end so that the entries before
    // them keep their positions.
    v(Field::Bool, affectDiffuse, true, "affectDiffuse", 20, Since(4));
    v(Field::Bool, affectSpecular, true, "affectSpecular", 21, Since(4));
    v(Field::Bool, affectReflections, true, "affectReflections", 22, Since(4));
  }
};

} // namespace TmkLumoCore
