// LumoForSketchUp::Material: the basic look of a host material (colour,
// texture, alpha) as the host scripts describe it, and its conversion into
// layered scene materials. Interpreter thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bindings/ruby_scenexml/ruby_api.h"
#include "scenemodel/records/base_material.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// The payload of a Material value, as initialize leaves it.
struct MaterialValue {
  enum Type : int32_t { PlainColor = 0, Texture = 1, TextureOverColor = 2 };

  LUtils::Color color{0.0f, 0.0f, 0.0f};
  std::wstring texture; // an image file path
  std::wstring name;
  float alpha = 1.0f;
  int32_t type = PlainColor;
  bool useAlpha = false;
  // Passed on to the diffuse layers' flag_b; no Ruby method reads or sets it.
  bool secondFlag = false;
};
using RubyMaterialData = MaterialValue;

// The payload of a Material value; null for any other value.
MaterialValue *MaterialValueOf(VALUE value);

// Two layered materials from a Material value with a payload (exactly of
// the class): diffuse layers "Diffuse" in the value's colour, with the
// value's texture mapped through UVW channel channelBase + 1 in the first
// and channelBase + 2 in the second (type 1 the image alone, type 2 the
// image blended with the colour); with use-alpha set a reflection layer
// before and a refraction layer after, and the diffuse transparency
// 1 - alpha. False, out untouched, for any other value.
bool MaterialFromRubyValue(VALUE value, std::shared_ptr<BaseMaterial> (&out)[2], int channelBase);

} // namespace TmkLumoCore
