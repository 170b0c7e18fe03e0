// The particle sprite's falloff window and curves, its eight shapes over
// the XSI value noise, and the billboard's parameters.
#include "plugins/textures/TexXSI/xsi_particles.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/TexXSI/xsi_noise.h"

namespace LumoTextures {

namespace {

// The single-precision constants of the shapes.
constexpr float stepWidthLimit = 0.9998999834060669f;
constexpr float halfPi = 1.5707963705062866f;
constexpr float sqrt2 = 1.4142135381698608f;

// The falloff curve of type t on l strictly between 0 and 1.
float falloffCurve(int t, float l, float exponent, float gaussRate) {
  // Each curve would give 0 at 0 and 1 at 1, so it joins the flat parts of the window without a
  // jump. Type 1 takes the default and stays linear. At l = 0.25, type 2 gives 0.4375, type 3
  // gives 0.5 and type 5 gives 0.15625.
  switch (t) {
  case 2: return 1.0f - (1.0f - l) * (1.0f - l);
  case 3: return std::sqrt(l);
  // The floor keeps the power positive. An exponent of 3 takes 0.25 to 1 - 0.421875 = 0.578125.
  case 4: return 1.0f - std::pow(1.0f - l, std::max(0.001f, exponent));
  case 5: return l * l * (3.0f - 2.0f * l);
  case 6: {
    // A rate near 0 would make the divisor below vanish, so the curve falls back to its linear
    // limit. The negated comparison sends NaN the same way.
    if (!(gaussRate >= 0.001f)) return l;
    const float k = -4.0f * gaussRate;
    // The divisor rescales the exponential so that it reaches 1 at l = 1; at rate 1, l = 0.5 gives
    // about 0.88.
    return (1.0f - std::exp(l * k)) / (1.0f - std::exp(k));
  }
  default: return l;
  }
}

// 1 - w/(w - 1) (1 - 1/x): the profile of the step and beam shapes.
float widthProfile(float x, float w) { return (1.0f - 1.0f / x) * w / (w - 1.0f); }

// Colour and alpha are switched and inverted independently, so one factor can darken the colour
// while its complement fades the alpha.
void scaleBy(AColor &c, float f, int rgb, int alpha, int rgbInvert, int alphaInvert) {
  if (rgb) c.color = c.color * (rgbInvert ? 1.0f - f : f);
  if (alpha) c.alpha *= alphaInvert ? 1.0f - f : f;
}

} // namespace

void TexParticleShape::params(LumoSDK::Params<TexParticleShape> p) {
  using T = TexParticleShape;
  MappedTexture::params(p);
  p.add("clr_txt", &T::color, "Color texture, the particles'color");
  p.add("Falloff", &T::falloffType, 0,
        "Falloff Type - None(0), Linear(1), Square(2), Smooth(3), Cubic(4), Gaussian(5), User-defined(6)");
  p.add("FalloffX", &T::falloffX, 0.5f);
  p.add("FalloffY", &T::falloffY, 0.5f);
  p.add("FalloffRGB", &T::falloffRGB, 0);
  p.add("FalloffAlpha", &T::falloffAlpha, 1);
  p.add("FalloffRGBInvert", &T::falloffRGBInvert, 0);
  p.add("FalloffAlphaInvert", &T::falloffAlphaInvert, 0);
  p.add("FalloffStart", &T::falloffStart, 0.0f);
  p.add("FalloffEnd", &T::falloffEnd, 1.0f);
  p.add("Exponent", &T::exponent, 3.0f);
  p.add("GaussRate", &T::gaussRate, 1.0f);
  p.add("Shape", &T::shapeType, 0,
        "Shape - None(0), Step(1), Sine(2), Star3), Beam(4), Symmetry(5), Noise(6), Turbulence(7), Fractal(8)");
  p.add("ShapeX", &T::shapeX, 0.5f);
  p.add("ShapeY", &T::shapeY, 0.5f);
  p.add("ShapeRGB", &T::shapeRGB, 0);
  p.add("ShapeAlpha", &T::shapeAlpha, 1);
  p.add("ShapeRGBInvert", &T::shapeRGBInvert, 0);
  p.add("ShapeAlphaInvert", &T::shapeAlphaInvert, 0);
  p.add("StepWidth", &T::stepWidth, 0.4f);
  p.add("SineScale", &T::sineScale, 11.0f);
  p.add("StarBranches", &T::starBranches, 4.0f);
  p.add("BeamWidth", &T::beamWidth, 0.02f);
  p.add("SymmetryWidth", &T::symmetryWidth, 0.2f);
  p.add("NoiseTime", &T::noiseTime, 0.0f);
  p.add("NoiseScale", &T::noiseScale, 1.0f);
  p.add("TurbTime", &T::turbTime, 0.0f);
  p.add("TurbScale", &T::turbScale, 1.0f);
  p.add("TurbLoFreq", &T::turbLoFreq, 1.0f);
  p.add("TurbHiFreq", &T::turbHiFreq, 4.0f);
  p.add("FracTime", &T::fracTime, 0.0f);
  p.add("FracScale", &T::fracScale, 0.4f);
  p.add("FracWeight", &T::fracWeight, 0.5f);
  p.add("FracGranular", &T::fracGranular, 1.0f);
  p.add("FracOctave", &T::fracOctave, 4);
}

// The factor is 1 within the start radius and 0 past the end radius, with the chosen curve between
// them. A start greater than the end turns this inside out.
float TexParticleShape::falloff(float u, float v) const {
  const int t = falloffType;
  // An unknown type counts as no falloff, and the neutral factor is 1.
  if (t <= 0 || t > 6) return 1.0f;
  const float du = u - falloffX, dv = v - falloffY;
  // Doubling the distance puts radius 1 at the edge of the unit square when the centre is 0.5: u =
  // 1 and v = 0.5 give d = 1, while a corner gives about 1.41.
  const float d = 2.0f * std::sqrt(du * du + dv * dv);
  const float s = falloffStart, e = falloffEnd;
  const float lo = std::min(s, e);
  float hi = s > e ? s + 0.001f : e;
  // Equal start and end would divide by zero below, so the window is widened by 0.001.
  if (std::fabs(lo - hi) < 0.001f) hi += 0.001f;
  const float g = d < lo ? 0.0f : d > hi ? 1.0f : (d - lo) / (hi - lo);
  float l = std::clamp(1.0f - g, 0.0f, 1.0f);
  // The exact ends skip the curve, which is meant for values strictly between them.
  if (l > 0.0f && l < 1.0f) l = falloffCurve(t, l, exponent, gaussRate);
  // The window was built from the sorted radii, so a reversed pair needs the complement: start 0.8
  // and end 0.2 give l = 1 at the centre and a factor of 0 there.
  return s > e ? 1.0f - l : l;
}

float TexParticleShape::shape(float u, float v) const {
  // The offsets are doubled as in falloff, so a centred shape spans -1 to 1 across the unit
  // square.
  const float dx = 2.0f * (u - shapeX), dy = 2.0f * (v - shapeY);
  const float r = std::sqrt(dx * dx + dy * dy);
  switch (shapeType) {
  case 1: {
    const float w = stepWidth;
    // A width close to 1 would bring the w - 1 in widthProfile close to zero, so it draws nothing.
    if (r > 1.0f || w < 0.0f || w >= stepWidthLimit) return 0.0f;
    // The small-radius test matters at width 0, where r = 0 would otherwise reach the 1 / x of the
    // profile.
    if (r < 0.0001f || r < w) return 1.0f;
    // The profile is 1 at r = w and 0 at r = 1, so it meets both neighbours. A width of 0.4 gives
    // about 0.67 at r = 0.5.
    return widthProfile(r, w);
  }
  case 2:
    if (r > 1.0f) return 0.0f;
    // The phase is 0 at the rim and grows inwards, and the negative half waves are cut to dark
    // rings. Scale 1 peaks at the centre, whereas the default 11 reaches a sine of -1 there and
    // gives 0.
    return std::max(0.0f, std::sin(halfPi * sineScale * (1.0f - r)));
  case 3:
    if (r > 1.0f) return 0.0f;
    // The centre has no direction, and dividing by r would give 0 / 0.
    if (r == 0.0f) return 1.0f;
    // The cosine runs through starBranches periods per turn. With 4 branches the axes give 1 and
    // the diagonals 0.
    return (1.0f + std::cos(starBranches * std::atan2(dy / r, dx / r))) / 2.0f;
  case 4: {
    // Only the horizontal offset counts, so the beam runs along v over its full length.
    const float ax = std::fabs(dx), w = beamWidth;
    if (ax > 1.0f || w <= 0.0001f) return 0.0f;
    // Widths of 1 and more leave here, before widthProfile would divide by w - 1 = 0.
    if (w > ax || w >= 1.0f) return 1.0f;
    return widthProfile(ax, w);
  }
  case 5: {
    const float w = symmetryWidth;
    if (w < 0.0001f) return 0.0f;
    // The larger offset makes the outline a square. The value is 1 at the centre and about 0.29 at
    // the border, then drops to 0 outside.
    const float m = std::max(std::fabs(dx), std::fabs(dy)) / w;
    return m > 1.0f ? 0.0f : 1.0f - m / sqrt2;
  }
  case 6: {
    const float s = noiseScale;
    // The time is scaled together with the position, so a larger scale also makes the noise change
    // faster over time.
    return xsiValueNoise(dx * s, dy * s, noiseTime * s);
  }
  case 7: {
    // Taking magnitudes and sorting them lets the two frequencies come in either order and with
    // either sign.
    const float s = turbScale, lo = std::fabs(turbLoFreq), hi = std::fabs(turbHiFreq);
    float f = std::min(lo, hi);
    const float H = std::max(lo, hi);
    // Doubling 0 would get nowhere, so a missing low frequency starts two octaves below the high
    // one.
    if (f == 0.0f) f = 0.25f * H;
    Vector p = Vector(dx * s, dy * s, turbTime * s) * f;
    float sum = 0.0f, wsum = 0.0f;
    // The frequency doubles each octave, so the loop ends within the float
    // exponent range; no octave at all gives 0.
    while (H > f) {
      // Each octave weighs the inverse of its frequency, and the division by wsum turns the sum
      // into an average. The defaults 1 and 4 add octaves 1 and 2 with weights 1 and 0.5; 4 itself
      // is excluded.
      sum += xsiValueNoise(p.x, p.y, p.z) / f;
      wsum += 1.0f / f;
      p = p * 2.0f;
      f *= 2.0f;
    }
    // Equal frequencies leave the loop without a single octave, so the weight sum is still 0.
    return wsum > 0.0f ? sum / wsum : 0.0f;
  }
  case 8: {
    const float s = fracScale;
    Vector p(dx * s, dy * s, fracTime * s);
    const float G = std::max(0.0f, fracGranular);
    float sum = xsiValueNoise(p.x, p.y, p.z), wsum = 1.0f;
    // Without a granularity every further octave would weigh infinitely.
    if (G == 0.0f) return sum;
    // q is the weight ratio between successive octaves: granularity 2 and weight 0.5 give about
    // 0.71. At the default granularity of 1 the octaves sample the same point with equal weight,
    // so their average is the plain noise.
    const float q = 1.0f / std::pow(G, fracWeight);
    float a = q;
    // The cap bounds the cost per sample. A count of 1 or less skips the loop and leaves the first
    // sample alone.
    const int octaves = std::min(fracOctave, maxOctaves);
    for (int i = 1; i < octaves; i++) {
      p = p * G;
      sum += xsiValueNoise(p.x, p.y, p.z) * a;
      wsum += a;
      a *= q;
    }
    return sum / wsum;
  }
  default: return 1.0f;
  }
}

// Falloff and shape multiply one after the other, so an alpha of 1 with factors 0.5 and 0.8 ends
// at 0.4. The neutral factor 1 is inverted as well: falloff type 0 with its alpha inversion on
// gives alpha 0.
AColor TexParticleShape::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  AColor c = xsiColor({color, AColor(0.5f, 0.5f, 0.5f, 1.0f)}, rc);
  // A factor that neither colour nor alpha uses is not computed, which saves the noise loops in
  // the case of the shape.
  if (falloffRGB || falloffAlpha)
    scaleBy(c, falloff(uvw.x, uvw.y), falloffRGB, falloffAlpha, falloffRGBInvert, falloffAlphaInvert);
  if (shapeRGB || shapeAlpha) scaleBy(c, shape(uvw.x, uvw.y), shapeRGB, shapeAlpha, shapeRGBInvert, shapeAlphaInvert);
  return c;
}

void TexParticleShape::colorBoundsUVW(AColor &min, AColor &max) {
  // The factors can fade any channel to 0, so the input's own lower bound is read into lo and
  // dropped; only its upper bound is kept.
  min = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  max = AColor(0.5f, 0.5f, 0.5f, 1.0f);
  if (color) {
    AColor lo;
    color->getTexColorBounds(lo, max);
  }
}

// This binds names to members and sets the defaults. The selectors are plain ints with no range
// check at this point, so code that reads them has to cope with other numbers.
void TexBillboardParticle::params(LumoSDK::Params<TexBillboardParticle> p) {
  using T = TexBillboardParticle;
  MappedTexture::params(p);
  p.add("clr_txt", &T::color, "Color texture, the particles'color");
  p.add("NormalType", &T::normalType, 0, "Surface Normal Type: Billboard or Spherical");
  p.add("Direction", &T::direction, 0, "Face Direction: Camera, Incoming ray, Camera and Lights, Use Rotation");
  p.add("TextureSpace", &T::textureSpace, 0,
        "Planar, Particle\u2019s Local Space, Cloud\u2019s Local Space, World Space");
  p.add("Shape", &T::shape, 0, "Shape: Square, Rectangular or Circular");
  p.add("FollowVelocity", &T::followVelocity, 0,
        "Particle billboard rotates in the direction of the velocity. This is disabled if the billboard Face "
        "Direction is set to Use Rotation");
  p.add("SelfShadow", &T::selfShadow, 1.0f,
        "Shadows cast by the particles onto themselves are attenuated by this factor");
  p.add("UseShading", &T::useShading, 0,
        "Applies a simple shading model to the particles. If not selected, only shadows are calculated, and the "
        "particles are still visible even if no lights are applied to the cloud.");
  p.add("AmbientType", &T::ambientType, 0,
        "% of Base Color (particle type color), Use Ambient Color (the values of the Color sliders below), or None.");
  // The colour inputs are registered without a default, unlike the numbers around them.
  p.add("AmbienceClr", &T::ambienceClr, "Ambience colour");
  p.add("AmbientClr", &T::ambientClr, "Ambient colour");
  p.add("AmbientPart", &T::ambientPart, 1.0f, "Ambient % of base");
  p.add("SpecularType", &T::specularType, 0, "Specular type (0 = none, 1 = colour, 2 = % of base ");
  p.add("SpecularClr", &T::specularClr, "Specular colour");
  p.add("SpecularPart", &T::specularPart, 1.0f, "Specular % of base");
  p.add("SpecularCoeff", &T::specularCoeff, 1.0f, "Specular coeff");
  p.add("IrradianceType", &T::irradianceType, 0, "Irradiance type (0 = none, 1 = colour, 2 = % of base ");
  p.add("IrradianceClr", &T::irradianceClr, "Irradiance colour");
  p.add("IrradiancePart", &T::irradiancePart, 1.0f, "Irradiance % of base");
  p.add("RadianceType", &T::radianceType, 0, "Radiance type (0 = none, 1 = colour, 2 = % of base ");
  p.add("RadianceClr", &T::radianceClr, "Radiance colour");
  p.add("RadiancePart", &T::radiancePart, 1.0f, "Radiance % of base");
  p.add("ColourBurn", &T::colourBurn, 0.0f, "Amount of colour burn to apply");
}

} // namespace LumoTextures
