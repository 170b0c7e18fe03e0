// The wood's rings, their wobble and the grain's bias curve.
#include "plugins/textures/TexXSI/tex_xsi_wood.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/TexXSI/xsi_noise.h"

namespace LumoTextures {

namespace {

// Shades a point of the uv plane as wood. The point is wobbled, reduced to its place in a unit
// cell and turned into a ring count from its distance to the centre; the fraction of that count
// decides between vein and filler. The grain is laid over that colour last, from noise put through
// the table in woodGrainLookup. Everything is worked out per call from the parameters, without
// state kept between points.
const AColor woodFiller(0.82f, 0.62f, 0.47f, 1.0f);
const AColor woodVein(0.15f, 0.07f, 0.03f, 1.0f);
const AColor woodGrain(0.11f, 0.03f, 0.0f, 1.0f);

// The slope that maps the noise around its mean onto the table's range.
constexpr double woodGrainSlope = 2.4036289027722493;
constexpr float woodGrainMean = 0.485f;

float floorSingle(float x) { return float(std::floor(double(x))); }

} // namespace

// Φ(3) is 0.99865 and is kept as 0.9986.
const float woodGrainTable[woodGrainTableSize] = {
    0.5f,    0.5398f, 0.5793f, 0.6179f, 0.6554f, 0.6915f, 0.7257f, 0.758f,  0.7881f, 0.8159f, 0.8413f, 0.8643f, 0.8849f,
    0.9032f, 0.9192f, 0.9332f, 0.9452f, 0.9554f, 0.9641f, 0.9713f, 0.9772f, 0.9821f, 0.9861f, 0.9893f, 0.9918f, 0.9938f,
    0.9953f, 0.9965f, 0.9974f, 0.9981f, 0.9986f, 0.999f,  0.9993f, 0.9995f, 0.9997f, 0.9998f, 0.9998f};

double woodGrainLookup(double m) {
  // The argument order matters: std::min returns its first argument when the second is NaN, so NaN
  // takes the last table entry and does not reach the conversion to int.
  m = std::min(1.0, m);
  if (m >= 1.0) return woodGrainTable[woodGrainTableSize - 1];
  if (!(m > 0.0)) return woodGrainTable[0];
  // Below 1, m keeps k at 35 or less, so entry k + 1 exists. For m = 0.125, s is 4.5 and the value
  // lies halfway between 0.6554 and 0.6915.
  const double s = 36.0 * m;
  const int k = int(s);
  return woodGrainTable[k] + (s - k) * (double(woodGrainTable[k + 1]) - woodGrainTable[k]);
}

Vector WoodWobble::offset(const Vector &p) const {
  if (uAmp == 0.0f && vAmp == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
  // Truncated toward zero; a negative fraction weighs its octave negatively.
  int n = 0;
  float frac = 0.0f;
  if (complexity >= float(maxOctaves)) {
    n = maxOctaves;
  } else if (complexity == complexity) {
    const float whole = std::trunc(complexity);
    n = whole > 0.0f ? int(whole) : 0;
    frac = complexity - whole;
  }
  float Au = 2.0f * uAmp, Av = 2.0f * vAmp;
  Vector p1(p.x * frequency.x, p.y * frequency.y, p.z * frequency.z);
  // The same noise serves both directions, so the axes are rotated and shifted to keep dv from
  // following du.
  Vector p2(p.y * frequency.x + 111.0f, p.z * frequency.y - 17.0f, p.x * frequency.z - 31.0f);
  float du = 0.0f, dv = 0.0f, tu = 0.0f, tv = 0.0f;
  auto octave = [&](float wu, float wv) {
    const float a = xsiValueNoise(p1.x, p1.y, p1.z) - 0.5f, b = xsiValueNoise(p2.x, p2.y, p2.z) - 0.5f;
    if (absolute) {
      du += std::fabs(a) * wu;
      dv += std::fabs(b) * wv;
      tu += wu;
      tv += wv;
    } else {
      du += a * wu;
      dv += b * wv;
    }
  };
  for (int k = 0; k < n; k++) {
    octave(Au, Av);
    p1 = p1 * 2.0f;
    p2 = p2 * 2.0f;
    Au *= ratio;
    Av *= ratio;
  }
  // p1 and p2 already stand at the next frequency here, so an octave fades in as complexity grows
  // instead of jumping in.
  if (frac != 0.0f) octave(Au * frac, Av * frac);
  if (absolute) return Vector(du - 0.25f * tu, dv - 0.25f * tv, 0.0f);
  return Vector(du, dv, 0.0f);
}

void TexXSIWood::params(LumoSDK::Params<TexXSIWood> p) {
  using T = TexXSIWood;
  MappedTexture::params(p);
  p.add("filler_color_tex", &T::fillerColor);
  p.add("vein_color_tex", &T::veinColor);
  p.add("vein_spread", &T::veinSpread, 0.25f);
  p.add("grain_color_tex", &T::grainColor);
  p.add("grain_bias", &T::grainBias, 0.5f);
  p.add("grain_size", &T::grainSize, 0.5f);
  p.add("grain_density", &T::grainDensity, 0.5f);
  p.add("wobbly_struct", &T::wobblyStruct, true);
  p.add("age", &T::age, 50.0f);
  p.add("layer_size", &T::layerSize, 0.05f);
  p.add("randomness", &T::randomness, 0.5f);
  p.add("center_u", &T::centerU, 0.5f);
  p.add("center_v", &T::centerV, -0.5f);
  p.add("ratio", &T::ratio, 0.35f);
  p.add("complexity", &T::complexity, 0.35f);
  p.add("u_amp", &T::uAmp, 0.0f);
  p.add("v_amp", &T::vAmp, 0.0f);
  p.add("frequency", &T::frequency, Vector(1.0f, 1.0f, 1.0f));
  p.add("absolute", &T::absolute, false);
}

WoodWobble TexXSIWood::wobble() const { return {uAmp, vAmp, ratio, complexity, frequency, absolute != 0}; }

AColor TexXSIWood::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor F = xsiColor({fillerColor, woodFiller}, rc);
  const AColor V = xsiColor({veinColor, woodVein}, rc);
  const AColor G = xsiColor({grainColor, woodGrain}, rc);
  float x = uvw.x, y = uvw.y;
  const float z = uvw.z;
  const bool wobbles = uAmp != 0.0f || vAmp != 0.0f;
  const WoodWobble wob = wobble();
  // Wobbled before the split the point may cross into a neighbouring cell;
  // after it, it moves within its own cell's frame.
  if (wobblyStruct && wobbles) {
    const Vector d = wob.offset(uvw);
    x += d.x;
    y += d.y;
  }
  const float fx = floorSingle(x), fy = floorSingle(y);
  float B = x - fx, C = y - fy;
  if (!wobblyStruct && wobbles) {
    const Vector d = wob.offset(uvw);
    B += d.x;
    C += d.y;
  }
  const float du = B - centerU, dv = C - centerV;
  const float dist = std::sqrt(du * du + dv * dv);
  const float H = std::max(layerSize, 0.001f);
  const float h = age * H * 0.5f;
  // Rings narrow outwards up to distance h and then keep the width H. Both formulas give age at
  // dist = h, so the rings join up there.
  float J = h > dist ? std::sqrt(age * dist * 2.0f / H) : (h + dist) / H;
  if (randomness != 0.0f) J = J + xsiValueNoise(fx, fy, J) * randomness;
  const float N = J - floorSingle(J);
  // N is 0 where a ring starts, which gives a = 1 and the sharp edge; with a spread of 0.25 it has
  // dropped to 0.37 at N = 0.25.
  const float a = veinSpread != 0.0f ? std::exp(-N / veinSpread) : 1.0f;
  AColor colour = xsiBlend(V, F, a);

  // The grain's bias curve is defined above 0; a negative bias shows no
  // grain, as 0 does (its logarithm would make every grain point NaN).
  if (grainBias > 0.0f && grainDensity != 0.0f) {
    const float gs = grainSize;
    float X, Y, Z;
    if (gs != 0.0f) {
      X = x * 100.0f / gs;
      Y = y * 100.0f / gs;
      Z = (z + z) / gs;
    } else {
      X = x * 1000.0f;
      Y = y * 1000.0f;
      Z = z * 20.0f;
    }
    const float n = xsiValueNoise(X, Y + 3.0f * float(std::sin(double(0.05f * Z))), Z);
    const double W = double(n - woodGrainMean) * woodGrainSlope;
    // The table holds only the upper half; the lower one follows from symmetry, P(-m) = 1 - P(m).
    const float b = float(W >= 0.0 ? woodGrainLookup(W) : 1.0 - woodGrainLookup(-W));
    const float X0 = 1.0f - grainDensity;
    if (b > X0) {
      // Stretches what lies above the cut back to 0..1: at density 0.5, b = 0.75 gives 0.5.
      float Zb = (b - X0) / (1.0f - X0);
      // The exponent takes 0.5 to grainBias: a bias of 0.25 gives exponent 2, and 0.5 squared is
      // 0.25.
      if (grainBias != 0.5f) Zb = std::pow(Zb, std::log(grainBias) / std::log(0.5f));
      colour = xsiBlend(G, colour, Zb);
    }
  }
  return colour;
}

void TexXSIWood::colorBoundsUVW(AColor &min, AColor &max) {
  // Names the same fallback colours as evalColorUVW; change them together.
  xsiInputBounds({{fillerColor, woodFiller}, {veinColor, woodVein}, {grainColor, woodGrain}}, min, max);
}

} // namespace LumoTextures
