// TexLeather: grained leather, a cell colour in round spots and a crease
// colour between them, each a constant partly replaced by a texture.
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/textures/TexLeather/leather_pattern.h"
#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;
using LUtils::Color;

// Evaluates both colour slots and the leather pattern at the mapped point, then mixes from cell to
// crease colour by the pattern's crease fraction. frameBegin condenses the parameters into one
// settings object that lookups only read, so it must run before the first lookup of a frame.
// Bounds come from the ranges of the same two slots, and the bump gradient is taken by
// differences.
class TexLeather : public MappedTexture {
public:
  explicit TexLeather(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexLeather> p) {
    using T = TexLeather;
    MappedTexture::params(p, optionWrap);
    p.add("cell_color_tex", &T::cellColorTex);
    p.add("crease_color_tex", &T::creaseColorTex);
    p.add("cell_color", &T::cellColor, Color(1.0f, 1.0f, 1.0f));
    p.add("crease_color", &T::creaseColor, Color(0.0f, 0.0f, 0.0f));
    p.add("cell_color_tex_mult", &T::cellColorTexMult, 1.0f);
    p.add("crease_color_tex_mult", &T::creaseColorTexMult, 1.0f);
    p.add("size", &T::size, 0.5f);
    p.add("density", &T::density, 1.0f);
    p.add("spottyness", &T::spottyness, 0.1f);
    p.add("randomness", &T::randomness, 0.5f);
    p.add("threshold", &T::threshold, 0.83f);
    p.add("creases", &T::creases, true);
  }

  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    // Parameter changes reach the pattern only through this call, since lookups read the derived
    // settings and not the raw pattern parameters.
    pattern = LeatherSettings::derive(size, density, spottyness, randomness, threshold, creases != 0);
  }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    // The slots scale the context's ray weight while their texture runs and
    // restore it; nothing else of the context changes.
    LumoContext &ctx = const_cast<LumoContext &>(rc);
    const Color c = LUtils::colorBlend(ctx, cellColorTex, cellColor, 1.0f, cellColorTexMult);
    const Color r = LUtils::colorBlend(ctx, creaseColorTex, creaseColor, 1.0f, creaseColorTexMult);
    const float h = leatherPattern(pattern, uvw);
    // With a white cell, a black crease and h = 0.25 this gives grey 0.75 and alpha 0.75; alpha is
    // therefore 1 in full cell colour and 0 in full crease colour.
    return AColor(c + (r - c) * h, 1.0f - h);
  }

  // The footprint is ignored: a filtered lookup is a point sample, so fine grain is not averaged
  // here.
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  // Every blend of the two slots' ranges; the alpha 1 - h spans [0, 1].
  void colorBoundsUVW(AColor &min, AColor &max) override {
    // leatherCurve clamps h to [0, 1], so the hull of the two slot ranges is enough. The slots
    // must get the same texture, colour and multiplier as in evalColorUVW, or the bounds would
    // describe other colours.
    Color c0, c1, r0, r1;
    slotBlendBounds(cellColorTex, cellColor, cellColorTexMult, c0, c1);
    slotBlendBounds(creaseColorTex, creaseColor, creaseColorTexMult, r0, r1);
    colorHull(c0, c1, r0, r1, min.color, max.color);
    min.alpha = 0.0f;
    max.alpha = 1.0f;
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferencesSolid(rc, uvw, fp);
  }

private:
  TextureInterface *cellColorTex;
  TextureInterface *creaseColorTex;
  Color cellColor;
  Color creaseColor;
  float cellColorTexMult, creaseColorTexMult;
  float size, density, spottyness, randomness, threshold;
  int creases;
  LeatherSettings pattern;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexLeather, "TexLeather", 2006072901, "Leather Texture plugin for Lumo");
