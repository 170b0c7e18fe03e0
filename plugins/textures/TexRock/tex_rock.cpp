// TexRock: a two-colour grain, the shared noise at the uvw point over a grain
// size thresholded at a level set by the mix ratio, with a soft band of the
// diffusion's width between the colours.
#include <algorithm>
#include <cmath>

#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/texture_input.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

class TexRock : public MappedTexture {
public:
  explicit TexRock(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexRock> p) {
    using T = TexRock;
    MappedTexture::params(p, option3dMapping | optionWrap);
    p.add("color1_tex", &T::color1Tex);
    p.add("color2_tex", &T::color2Tex);
    p.add("grain_size", &T::grainSize, 0.01f);
    p.add("diffusion", &T::diffusion, 1.0f);
    p.add("mix_ratio", &T::mixRatio, 0.5f);
  }

  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    grainSize = 2.0f * std::max(1e-9f, grainSize);
    mixRatio = remapMix(mixRatio);
    thresholdLevel = mixRatio < 0.5f ? mixRatio * 2.0f * 0.55f : (mixRatio - 0.5f) * 2.0f * 0.45f + 0.55f;
  }

  // The three pieces meet at 0.3 and 0.7, so the threshold has no jump
  // anywhere along the ratio.
  static float remapMix(float m) {
    if (m <= 0.3f) return m / 0.3f * 0.4f;
    if (m >= 0.7f) return (m - 0.7f) * 0.4f / 0.3f + 0.6f;
    return 0.4f + (m - 0.3f) * 0.5f;
  }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    const AColor c1 = inputOr(color1Tex, rc, color1Default);
    const AColor c2 = inputOr(color2Tex, rc, color2Default);
    const float s = grainSize;
    const float n = float(perlin(block, uvw.x / s, uvw.y / s, uvw.z / s));
    const float t = (n + 1.0f) * 0.5f;
    const float d = diffusion, level = thresholdLevel;
    if (d * 0.5f > std::fabs(t - level)) {
      const float x = (t - level) / d + 0.5f;
      return lerpColor(c2, c1, x);
    }
    return level > t ? c2 : c1;
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  void colorBoundsUVW(AColor &min, AColor &max) override {
    unionBounds(color1Tex, color1Default, color2Tex, color2Default, min, max);
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferencesSolid(rc, uvw, fp);
  }

private:
  TextureInterface *color1Tex;
  TextureInterface *color2Tex;
  float grainSize;
  float diffusion;
  float mixRatio;
  float thresholdLevel = 0.55f;
  NoiseParams block;
  const AColor color1Default{0.235f, 0.0f, 0.0f, 1.0f};
  const AColor color2Default{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexRock, "TexRock", 200712200, "Rock texture plugin for Lumo");
