// ColorMapper: the sequence's colour mapping (the mapping type with its dark
// and bright multipliers, then gamma and clamping) as applied to image values.
#pragma once

#include "lumo/color_filter.h"
#include "lumo/lumo_params.h"
#include "utils/math/color.h"

namespace LUtils {

// Mapping types of LumoParams::ColorMapping::type.
enum ColorMappingType {
  colorMappingLinear = 0,
  colorMappingExponential = 1,
  colorMappingHSVExponential = 2,
  colorMappingIntensityExponential = 3,
  colorMappingGamma = 4,
  colorMappingIntensityGamma = 5,
  colorMappingReinhard = 6,
};

// Immutable after construction, so render threads may share one. The
// default mapper is the identity. Multipliers are blended by the value's
// brightness: m(v) = dark + (bright - dark) * clamp(v, 0, 1).
class ColorMapper {
public:
  ColorMapper() = default;
  ColorMapper(const LumoParams::ColorMapping &params, float darkMult, float brightMult);

  // The mapped colour. An unknown type maps as linear.
  Color map(const Color &c) const;
  float mapValue(float v) const { return map(Color(v)).r; }
  bool isIdentity() const;
  // Whether the background channel is mapped as well.
  bool affectsBackground() const { return params_.affect_background != 0; }

private:
  float mult(float v) const;
  Color mapType(const Color &c) const;

  LumoParams::ColorMapping params_;
  float dark_ = 1.0f, bright_ = 1.0f;
};

// The mapper as the filter that image outputs run over read-out pixels
// (getPixels) and as the transform of finished samples (Fragment::filter,
// applyColorMapping). Both keep a copy of the mapper; the sample's own
// added part is mapped too.
class ColorMappingFilter final : public ColorFilter {
public:
  explicit ColorMappingFilter(const ColorMapper &mapper) : mapper_(mapper) {}
  void begin() override {}
  void apply(Color &colour, float, float) override { colour = mapper_.map(colour); }
  void end() override {}

private:
  ColorMapper mapper_;
};

class ColorMappingTransform final : public ColorTransform {
public:
  explicit ColorMappingTransform(const ColorMapper &mapper) : mapper_(mapper) {}
  Color apply(const Color &colour, double, double, int) override { return mapper_.map(colour); }
  int treatsAddedPart() override { return 1; }

private:
  ColorMapper mapper_;
};

} // namespace LUtils
