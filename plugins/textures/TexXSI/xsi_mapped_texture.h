// XsiMappedTexture: the shape the XSITex patterns share (a MappedTexture
// that filters nothing and has no bump gradient), and their colour inputs,
// each with the colour that stands for it when nothing is connected.
#pragma once

#include <initializer_list>

#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/mapped_texture.h"

namespace LumoTextures {

// A colour input and its built-in colour.
struct XsiInput {
  TextureInterface *tex;
  AColor builtIn;
};

inline AColor xsiColor(const XsiInput &in, const LumoContext &rc) {
  return in.tex ? in.tex->getTexColor(rc) : in.builtIn;
}

// The channel-wise hull of the inputs' bounds.
inline void xsiInputBounds(std::initializer_list<XsiInput> inputs, AColor &min, AColor &max) {
  bool first = true;
  for (const XsiInput &in : inputs) {
    AColor lo = in.builtIn, hi = in.builtIn;
    if (in.tex) in.tex->getTexColorBounds(lo, hi);
    min = first ? lo : channelMin(min, lo);
    max = first ? hi : channelMax(max, hi);
    first = false;
  }
}

// a·t + b·(1 − t) on all four channels.
inline AColor xsiBlend(const AColor &a, const AColor &b, float t) { return a * t + b * (1.0f - t); }

// Evaluation runs on every render thread at once and only reads the members
// frameBegin set.
class XsiMappedTexture : public MappedTexture {
public:
  explicit XsiMappedTexture(LumoPluginDesc *desc) : MappedTexture(desc) {}
  // The pattern at a mapped uvw point (public, so that a pattern's properties
  // can be checked at points of one's choosing).
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override = 0;

protected:
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }
  Vector gradientUVW(const LumoContext &, const Vector &, const Vector &) override { return Vector(0.0f, 0.0f, 0.0f); }
};

} // namespace LumoTextures
