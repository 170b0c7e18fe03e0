// The parameter rows of TexNoise, which TexWater registers as well: the uvw
// generator, the fractal settings, the shaping values, the two colour slots
// and the 3D mapping switch, with the slots' blend and bounds.
#pragma once

#include <cmath>

#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/sdk/params.h"
#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/TexNoise/noise_fractal.h"

namespace LumoTextures {

struct NoiseRows {
  // The rows in their order; size (where given) goes after noiseType.
  template <class T> static void params(LumoSDK::Params<T> p, NoiseRows T::*part, float T::*size) {
    using R = NoiseRows;
    using F = NoiseFractal;
    LumoSDK::Params<R> r = p.in(part);
    LumoSDK::Params<F> f = r.in(&R::fractal);
    r.add("uvwgen", &R::uvwgen, LUtils::EXT_UVWGEN);
    f.add("persistence", &F::persistence, 1.0f, "amplitude(i+1) = amplitude(i) / persistence");
    f.add("amplitude_ratio", &F::amplitudeRatio, 1.0f, "amplitude(i+1) = amplitude(i) * amplitude_ratio");
    f.add("frequency_ratio", &F::frequencyRatio, 2.0f, "frequency(i+1) = frequency(i) * frequency_ratio");
    f.add("frequency1", &F::frequency1, 1.0f, "The starting frequency (just like size)");
    r.add("amplitude1", &R::amplitude1, 1.0f, "The starting amplitude");
    f.add("octaves", &F::octaves, 3);
    f.add("noiseType", &F::noiseType, 0,
          "0: just noise(), 1: Perlin noise, 2: inflected Perlin noise, 3: marble (with Perlin)");
    if (size) p.add("size", size, 1.0f, "scale");
    f.add("inflection", &F::inflection, 0, "1: inflected, 0: not inflected");
    r.add("mix_ratio", &R::mixRatio, 0.5f, "0: color1 only, 1: color2 only, 0.5(def.): 50%-50%");
    r.add("bias", &R::bias, 0.0f, "similiar to contrast");
    r.add("color1", &R::color1, LUtils::Color(1.0f, 1.0f, 1.0f));
    r.add("color2", &R::color2, LUtils::Color(0.0f, 0.0f, 0.0f));
    r.add("color1_tex", &R::color1Tex);
    r.add("color2_tex", &R::color2Tex);
    r.add("color1_tex_mult", &R::color1TexMult, 1.0f);
    r.add("color2_tex_mult", &R::color2TexMult, 1.0f);
    r.add("use_3d_mapping", &R::use3dMapping, true);
  }

  // The two slots at rc blended by f (0: slot 1, 1: slot 2), alpha 1. The
  // slots scale the context's ray weight while their texture runs and
  // restore it; nothing else of the context changes.
  LUtils::AColor blendSlots(const LUtils::LumoContext &rc, float f) const {
    LUtils::LumoContext &ctx = const_cast<LUtils::LumoContext &>(rc);
    const LUtils::Color c1 = LUtils::colorBlend(ctx, color1Tex, color1, 1.0f, color1TexMult);
    const LUtils::Color c2 = LUtils::colorBlend(ctx, color2Tex, color2, 1.0f, color2TexMult);
    return LUtils::AColor(c1 + (c2 - c1) * f, 1.0f);
  }

  // The range of the blend over every slot colour (a slot's texture
  // anywhere within its bounds, its alpha anywhere in [0, 1]) and every
  // weight in [wlo, whi]; alpha 1.
  void slotsBounds(LUtils::AColor &min, LUtils::AColor &max, float wlo = 0.0f, float whi = 1.0f) const {
    LUtils::Color lo1, hi1, lo2, hi2;
    slotBlendBounds(color1Tex, color1, color1TexMult, lo1, hi1);
    slotBlendBounds(color2Tex, color2, color2TexMult, lo2, hi2);
    lerpBounds(LUtils::AColor(lo1, 1.0f), LUtils::AColor(hi1, 1.0f), LUtils::AColor(lo2, 1.0f),
               LUtils::AColor(hi2, 1.0f), wlo, whi, min, max);
  }

  LUtils::PluginBase *uvwgen;
  NoiseFractal fractal;
  float amplitude1;
  float mixRatio;
  float bias;
  LUtils::Color color1;
  LUtils::Color color2;
  LUtils::TextureInterface *color1Tex;
  LUtils::TextureInterface *color2Tex;
  float color1TexMult;
  float color2TexMult;
  int use3dMapping;
};

} // namespace LumoTextures
