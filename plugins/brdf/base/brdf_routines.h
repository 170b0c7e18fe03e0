// Routines the BRDF models share: texture blends of textured parameters, the
// glossiness mappings, mirror reflection, orthonormal frames, the cos-power
// lobe, the power heuristic and the reflection of ray differentials.
//
// Direction probabilities are 2*pi times the density per solid angle: a
// uniform hemisphere has probability 1, the cosine lobe 2*cos(theta), and
// 1e18 marks a delta direction.
#pragma once

#include "lumo/lumo_context.h"
#include "lumo/shading/brdf_sampler.h"
#include "utils/math/math.h"

namespace LUtils {

class TextureInterface;
class TextureFloatInterface;

// 2*pi as the single-precision value the lobes use.
constexpr float brdfTwoPi = 6.2831855f;
// The probability that marks a delta direction.
constexpr float brdfDeltaProb = 1e18f;

// A float parameter over its texture: without a texture or for w below 1e-12
// the fixed value, else (1 - w) * fixed + w * mult * texture. The texture is
// asked with the context's filter (its ray weight) multiplied by w, restored afterwards.
float floatBlend(LumoContext &rc, TextureFloatInterface *tex, float fixed, float mult, float w);
// A colour parameter under its texture: without a texture or for w below
// 1e-12 the fixed colour, else fixed * (1 - w*a) + w * mult * c with the
// texture's colour c and alpha a (clamped to [0, 1]); ray weight as above.
// In line up to the texture: most parameters of most BSDFs made have none.
Color textureBlend(LumoContext &rc, TextureInterface &tex, const Color &fixed, float mult, float w);
inline Color colorBlend(LumoContext &rc, TextureInterface *tex, const Color &fixed, float mult, float w) {
  if (!tex || w < 1e-12f) return fixed;
  return textureBlend(rc, *tex, fixed, mult, w);
}

// Glossiness g to a Blinn/Phong exponent: above 0.9999 -1 (a mirror),
// else 1 / (1 - g)^3.5 - 1.
float glossinessToExponent(float g);
// Glossiness g to a Ward roughness: (1 - g)^2.
float glossinessToRoughness(float g);

// The side flag of newBSDF's flags: bit 0 clear asks for the hit's own side.
inline int sideFlagOf(int flags) { return (flags & 1) ? 0 : 1; }
// What a one-sided model answers getBRDF(side) with: with the side flag the
// side the ray hit only (the back side on a back hit), without it the front
// only.
inline BRDFSampler *sideBRDF(BRDFSampler *model, BSDFSide side, int sideFlag, int backHit) {
  if (sideFlag) return int(side) == (backHit ? 1 : 0) ? model : nullptr;
  return side == BSDFSideFront ? model : nullptr;
}

// d - 2 (d.n) n for a unit normal n.
inline Vector mirrorDir(const Vector &d, const Vector &n) { return d - n * (2.0f * dotf(d, n)); }

// Two unit axes u, v at right angles to the unit vector n and to each other.
void arbitraryFrame(const Vector &n, Vector &u, Vector &v);

// A local direction of the cos-power lobe of exponent e around z, from two
// uniform numbers in [0, 1).
Vector cosPowerLobe(float s1, float s2, float e);
// The lobe's probability of that direction: (e + 1) * s1^(e / (e + 1)).
float cosPowerProb(float s1, float e);

// pl^2 / (pl^2 + pb^2), 0 when both are 0; in double so that delta
// probabilities do not overflow.
float powerHeuristic(float pl, float pb);

// The direction differentials of a reflected ray: with h the normalised
// (newDir - inDir) (left as is below length 1e-6), each D becomes D - 2 (D.h) h.
void reflectDifferentials(const Vector &newDir, const Vector &inDir, const Vector in[2], Vector out[2]);

// Per channel max(0, 1 - t), unclamped above.
inline Color opacityOf(const Color &t) {
  return Color(t.r < 1.0f ? 1.0f - t.r : 0.0f, t.g < 1.0f ? 1.0f - t.g : 0.0f, t.b < 1.0f ? 1.0f - t.b : 0.0f);
}

} // namespace LUtils
