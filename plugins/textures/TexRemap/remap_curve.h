// The curves of the remap texture: keys at positions on the normalised input
// axis, each a constant or a texture, interpolated per segment; and the
// conversions between colours and hue, saturation and value it remaps.
#pragma once

#include "lumo/lumo_context.h"
#include "utils/containers/table.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

using LUtils::AColor;
using LUtils::LumoContext;

// How the segment from a key to the next is interpolated.
enum RemapInterpolation { remapConstant = 0, remapLinear = 1, remapSmooth = 2, remapSmoothToo = 3 };

struct RemapKey {
  float position = 0.0f;
  LUtils::TextureFloatInterface *valueTexture = nullptr;
  float value = 0.0f;
  LUtils::TextureInterface *colorTexture = nullptr;
  AColor color{0.0f, 0.0f, 0.0f, 1.0f};
  int interpolation = remapConstant;
};

// Built at frame begin on one thread; read by every render thread. Key
// textures belong to the scene.
class RemapCurve {
public:
  RemapCurve() : keys(100) {}
  // The keys of three parallel lists (null: missing); a single value or a
  // missing list leaves the curve empty. colour picks the colour curve.
  void build(LUtils::LumoPluginParameter *positions, LUtils::LumoPluginParameter *values,
             LUtils::LumoPluginParameter *types, bool colour, double time);

  // The curve at x: 0 or (0, 0, 0, 1) while empty.
  float evalFloat(const LumoContext &rc, float x) const;
  AColor evalColor(const LumoContext &rc, float x) const;
  // Widens [lo, hi] by every value the curve can give: its constants and
  // its textures' bounds (interpolation stays between the keys).
  void floatRange(float &lo, float &hi) const;
  void colorRange(AColor &lo, AColor &hi) const;

  int count() const { return keys.count(); }
  const RemapKey &key(int i) const { return keys[i]; }

private:
  float keyValue(const LumoContext &rc, int i) const;
  AColor keyColor(const LumoContext &rc, int i) const;
  // The weights of the lower and upper key of the segment below key i
  // (0 < i < count) at x, by the lower key's type.
  struct Weights {
    float lower, upper;
  };
  Weights weights(int i, float x) const;
  int upperKey(float x) const;
  // The curve at x with value(i) the value of key i, each key asked only
  // when used, the lower one first.
  template <class V, class KeyValue> V lookup(float x, const V &empty, KeyValue value) const;

  LUtils::Table<RemapKey> keys;
};

// Hue, saturation and value of (r, g, b) with hue in turns; black has hue
// -1/360 and a grey (no hue) 0.
AColor remapRgbToHsv(const AColor &rgb);
// The colour of (h, s, v) in turns; the sector wraps, so hue 1 is red. No
// channel is clamped.
AColor remapHsvToRgb(const AColor &hsv);

} // namespace LumoTextures
