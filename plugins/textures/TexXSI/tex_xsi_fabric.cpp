// The weave: displaced half-cells, the thread on top by parity, its shading
// across and along it.
#include "plugins/textures/TexXSI/tex_xsi_fabric.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/TexXSI/xsi_noise.h"
#include "plugins/textures/base/float_to_int.h"

namespace LumoTextures {

namespace {

// Each default is paired with its input both in the evaluation and in the bounds, so the two must
// keep using the same constants.
const AColor fabricUThread(0.0f, 0.0f, 0.1f, 1.0f);
const AColor fabricVThread(0.0f, 1.0f, 0.0f, 1.0f);
const AColor fabricGap(0.0f, 0.0f, 0.5f, 1.0f);

constexpr float fabricTwoPi = 6.2831855f;

float weaveNoise(float a, float b) { return xsiValueNoise(a, b, 0.0f); }

// The shading across a thread of half-width w at offset a from its middle.
float acrossShade(float a, float w) {
  // Keeps a thread of no width from dividing by zero. Callers pass a between -w/2 and w/2, so the
  // shade runs from 0 in the middle to 0.875 squared, about 0.77, at the edges.
  if (w == 0.0f) return 1.0f;
  const float q = 1.75f * std::fabs(a) / w;
  return q * q;
}

} // namespace

void TexXSIFabric::params(LumoSDK::Params<TexXSIFabric> p) {
  using T = TexXSIFabric;
  MappedTexture::params(p, option3dMappingUnread);
  p.add("uthread_color", &T::uthreadColor);
  p.add("vthread_color", &T::vthreadColor);
  p.add("gap_color", &T::gapColor);
  p.add("uthread_width", &T::uthreadWidth, 0.5f);
  p.add("vthread_width", &T::vthreadWidth, 0.5f);
  p.add("u_wave", &T::uWave, 0.5f);
  p.add("v_wave", &T::vWave, 0.5f);
  p.add("randomness", &T::randomness, 0.5f);
  p.add("width_variation", &T::widthVariation, 0.5f);
  p.add("bright_variation", &T::brightVariation, 0.5f);
}

AColor TexXSIFabric::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor U = xsiColor({uthreadColor, fabricUThread}, rc);
  const AColor V = xsiColor({vthreadColor, fabricVThread}, rc);
  const AColor G = xsiColor({gapColor, fabricGap}, rc);
  // One unit of uv holds 10 cells, each split into two half-cells per axis, so the weave has 20
  // half-cells per unit.
  const float X = 10.0f * uvw.x, Y = 10.0f * uvw.y;
  float Xd = X, Yd = Y;
  const float r = randomness;
  if (r != 0.0f) {
    // A noise value of 0.5 moves nothing and 1 moves by r. The swapped arguments give the two axes
    // different offsets.
    Xd = X + (2.0f * weaveNoise(Y, X) - 1.0f) * r;
    Yd = Y + (2.0f * weaveNoise(X, Y) - 1.0f) * r;
  }
  // The waves read the undisplaced X and Y, so neither feeds into the other. Each completes one
  // period per cell.
  if (uWave != 0.0f) Xd = Xd + std::sin(fabricTwoPi * Y) * uWave;
  if (vWave != 0.0f) Yd = Yd + std::sin(fabricTwoPi * X) * vWave;

  // fX and fY number the half-cells, cu and cv are their lower corners, and fu and fv the
  // positions inside, from 0 up to 0.5. For Xd = 3.7, fX is 7, cu is 3.5 and fu is 0.2.
  const float fX = float(std::floor(double(2.0f * Xd))), fY = float(std::floor(double(2.0f * Yd)));
  const float cu = fX / 2.0f, cv = fY / 2.0f;
  const float fu = (2.0f * Xd - fX) / 2.0f, fv = (2.0f * Yd - fY) / 2.0f;
  // Halved to match the half-cell: a width of 1 fills its 0.5 and the default 0.5 covers 0.25.
  const float hu = uthreadWidth / 2.0f, hv = vthreadWidth / 2.0f;
  const float wv = widthVariation;
  float wuu = hu, wvv = hv;
  if (wv != 0.0f) {
    // The noise varies slowly along a thread and is keyed by the thread's own corner across it, so
    // neighbouring threads narrow independently.
    wvv = (1.0f - weaveNoise(0.1f * Xd - 13.0f, 1.03f * cv + 5.0f) * wv) * hv;
    wuu = (1.0f - weaveNoise(0.9f * cu + 21.0f, 0.1f * Yd - 17.0f) * wv) * hu;
  }
  // A point outside both threads is gap; past this line at least one of the two covers it.
  if (fu >= wuu && fv >= wvv) return G;

  // Parity of the half-cell, from the difference's two's-complement bits.
  const int p = int(uint64_t(truncToInt64(double(fX - fY))) & 1u);
  AColor T;
  float a, b, S, m;
  // On even parity the v thread lies on top, so the u thread shows only where the v thread is
  // absent. On odd parity the u thread wins the crossing instead.
  if (p == 0 && fv >= wvv) {
    T = U;
    a = Xd - cu - wuu / 2.0f;
    // Here a is the offset across the thread and b the offset along it. The u thread surfaces in
    // the next half-cell, so b is measured from the middle of that crossing, 0.5 further on.
    b = Yd - 0.5f - cv - wvv / 2.0f;
    S = acrossShade(a, wuu);
    m = weaveNoise(cu + 17.0f, 0.1f * Yd + 13.0f);
  } else if (p == 0) {
    T = V;
    // The width formula of wuu, taken for the half-cell before this one. Its constants must change
    // together with those above, or the two widths no longer describe the same threads.
    const float wprev = wv != 0.0f ? (1.0f - weaveNoise(0.9f * (cu - 0.5f) + 21.0f, 0.1f * Yd - 17.0f) * wv) * hu : hu;
    a = Yd - cv - wvv / 2.0f;
    b = Xd - cu - wprev / 2.0f;
    S = acrossShade(a, wvv);
    m = weaveNoise(0.11f * Xd + 11.0f, cv + 77.0f);
  } else if (fu < wuu) {
    T = U;
    const float wprev = wv != 0.0f ? (1.0f - weaveNoise(0.1f * Xd - 13.0f, 1.03f * (cv - 0.5f) + 5.0f) * wv) * hv : hv;
    a = Xd - cu - wuu / 2.0f;
    b = Yd - cv - wprev / 2.0f;
    S = acrossShade(a, wuu);
    m = weaveNoise(cu + 17.0f, 0.1f * Yd + 13.0f);
  } else {
    T = V;
    a = Yd - cv - wvv / 2.0f;
    b = Xd - 0.5f - cu - wuu / 2.0f;
    S = acrossShade(a, wvv);
    m = weaveNoise(0.11f * Xd + 11.0f, cv + 77.0f);
  }
  // Where the thread dives under the crossing one it darkens towards the gap.
  if (b < -0.25f || b > 0.25f) S = S + 2.0f * (std::fabs(b) - 0.25f);
  // Needed because the dive term can push S past 1, which would give the thread a negative weight
  // in the mix below.
  S = std::clamp(S, 0.0f, 1.0f);
  // Any variation switches the brightness noise on at full strength.
  const float k = brightVariation != 0.0f ? m : 0.0f;
  // S fades the thread into the gap colour, and k dims only the thread's share. S = 0.25 and k =
  // 0.2 give 0.25 of G and 0.6 of T.
  return G * S + T * ((1.0f - k) * (1.0f - S));
}

void TexXSIFabric::colorBoundsUVW(AColor &min, AColor &max) {
  xsiInputBounds({{uthreadColor, fabricUThread}, {vthreadColor, fabricVThread}, {gapColor, fabricGap}}, min, max);
}

} // namespace LumoTextures
