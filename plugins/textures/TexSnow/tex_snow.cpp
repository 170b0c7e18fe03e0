// TexSnow: a snow colour blended over a surface colour where the world-space
// shading normal points up past a threshold, thicker as it points further up.
#include <algorithm>
#include <cmath>

#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/texture_input.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

class TexSnow : public MappedTexture {
public:
  explicit TexSnow(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexSnow> p) {
    using T = TexSnow;
    MappedTexture::params(p, option3dMapping | optionWrap);
    p.add("snow_tex", &T::snowTex);
    p.add("surface_tex", &T::surfaceTex);
    p.add("threshold", &T::threshold);
    p.add("depth_decay", &T::depthDecay);
    p.add("thickness", &T::thickness);
  }

protected:
  // The mapped coordinates are ignored: apart from the input textures, the blend depends on the
  // shading normal alone.
  AColor evalColorUVW(const LumoContext &rc, const Vector &) override {
    const AColor snow = inputOr(snowTex, rc, snowDefault);
    const AColor surface = inputOr(surfaceTex, rc, surfaceDefault);
    const float t = inputOr(threshold, rc, 0.5f);
    const float k = inputOr(depthDecay, rc, 5.0f);
    const float c = inputOr(thickness, rc, 1.0f);
    const float n = rc.normal.y;
    // Written as a negation so that a NaN normal or threshold also gives the plain surface.
    if (!(n > t)) return surface;
    const float d = (n - t) * k;
    // The weight is 0 at the threshold, so the snow starts without a seam, and it nears c as d
    // grows. With the defaults and n = 1, d is 0.5 * 5 = 2.5, the denominator about 8.91 and the
    // weight about 0.89.
    const float w = (1.0f - 1.0f / (d * std::sqrt(d) * 2.0f + 1.0f)) * c;
    return lerpColor(surface, snow, w);
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    // The footprint is dropped; a filtered lookup equals the point lookup.
    return evalColorUVW(rc, uvw);
  }

  // The coverage runs from 0 towards the thickness, so a thickness outside
  // [0, 1] carries the blend past either colour.
  void colorBoundsUVW(AColor &min, AColor &max) override {
    AColor s0 = snowDefault, s1 = s0, b0 = surfaceDefault, b1 = b0;
    if (snowTex) snowTex->getTexColorBounds(s0, s1);
    if (surfaceTex) surfaceTex->getTexColorBounds(b0, b1);
    float c0 = 1.0f, c1 = 1.0f;
    if (thickness) thickness->getTexFloatBounds(c0, c1);
    // 0 is always part of the weight range because the coverage starts there: a thickness in [0.2,
    // 1.5] gives weights from 0 to 1.5.
    lerpBounds(b0, b1, s0, s1, std::min(0.0f, c0), std::max(0.0f, c1), min, max);
  }

  // A zero gradient means that the snow edge adds no bump.
  Vector gradientUVW(const LumoContext &, const Vector &, const Vector &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  TextureInterface *snowTex;
  TextureInterface *surfaceTex;
  TextureFloatInterface *threshold;
  TextureFloatInterface *depthDecay;
  TextureFloatInterface *thickness;
  // Used for values and bounds alike, so that an unset slot agrees in both.
  const AColor snowDefault{1.0f, 1.0f, 1.0f, 1.0f};
  const AColor surfaceDefault{0.5f, 0.0f, 0.0f, 1.0f};
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexSnow, "TexSnow", 200801120, "Snow texture plugin for Lumo");
