// The 2D placement of UVWGenMayaPlace2dTexture: the steps from the initial
// transform to the placed uvw, the per-frame placement matrix and the life
// cycle of its cache and noise.
#include "plugins/textures/TexMaya/uvwgen_maya_place2d.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "lumo/shading/shade_data.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/shading_point.h"

namespace LumoTextures {

using LUtils::Matrix;

namespace {

// Below this magnitude a coverage maps nothing.
constexpr float minCoverage = 1e-7f;
// Noise amounts and coverages of the matrix must exceed this to count.
constexpr float minNoiseAmount = 1e-8f;
// The uv noise samples the lattice at 17 cells per unit of uv.
constexpr float noiseScale = 17.0f;

// Rotation of the uv plane by theta.
Matrix uvRotation(float theta) {
  const float c = std::cos(theta), s = std::sin(theta);
  return Matrix(Vector(c, s, 0.0f), Vector(-s, c, 0.0f), Vector(0.0f, 0.0f, 1.0f));
}

LumoSDK::MappedSurface *mappedSurfaceOf(PluginBase *data) {
  // The interface ID is checked before the downcast; null data, no interface or another ID gives
  // null.
  PluginInterface *i = data ? data->newInterface(LUtils::EXT_MAPPED_SURFACE) : nullptr;
  return i && i->getInterfaceID() == LUtils::EXT_MAPPED_SURFACE ? static_cast<LumoSDK::MappedSurface *>(i) : nullptr;
}

// The tile parity of X: in [0, 2), odd tiles above 1.
float tileParity(float x) {
  // 2.5 gives 0.5, an even tile, and 3.25 gives 1.25, an odd one. trunc rounds toward zero, so
  // negative input needs the extra 2: -0.5 becomes 1.5, since tile -1 is odd.
  float m = x - 2.0f * std::trunc(x / 2.0f);
  if (x < 0.0f) m += 2.0f;
  return m;
}

float mirrorTile(float x) {
  const float f = std::floor(x);
  // Reflects x inside its own tile: 3.25 becomes 3.75, so the tile number and its parity survive.
  return (1.0f - x + f) + f;
}

// Coverage of one axis; clears valid for a point outside the covered part.
float coverAxis(float x, float coverage, int wrap, bool &valid) {
  if (coverage >= 1.0f) {
    x /= coverage;
    // At full coverage or more, wrapping accepts any tile, while without it only 0 to 1 after the
    // division is covered: x = 3 with coverage 2 gives 1.5 and is invalid.
    if (!wrap && (x < 0.0f || x > 1.0f)) valid = false;
    return x;
  }
  // The fraction must be taken before dividing, so that the covered part repeats in each tile.
  // With coverage 0.5, 2.25 becomes 0.25 and then 0.5, which is covered; 2.75 ends at 1.5, which
  // is not.
  if (wrap) x -= std::floor(x);
  x /= coverage;
  if (x < 0.0f || x > 1.0f) valid = false;
  return x;
}

} // namespace

void UVWGenMayaPlace2dTexture::params(LumoSDK::Params<UVWGenMayaPlace2dTexture> p) {
  using T = UVWGenMayaPlace2dTexture;
  p.add("uvw_channel", &T::uvwChannel, 1);
  p.add("uvwgen", &T::uvwgen, LUtils::EXT_UVWGEN,
        "Optional UVWGen from which the initial uvw coordinates will be taken, instead of the surface point");
  p.add("coverage_u", &T::coverageU, 1.0f);
  p.add("coverage_v", &T::coverageV, 1.0f);
  p.add("translate_frame_u", &T::translateFrameU, 0.0f);
  p.add("translate_frame_v", &T::translateFrameV, 0.0f);
  p.add("rotate_frame", &T::rotateFrame, 0.0f);
  p.add("mirror_u", &T::mirrorU, false);
  p.add("mirror_v", &T::mirrorV, false);
  p.add("wrap_u", &T::wrapU, true);
  p.add("wrap_v", &T::wrapV, true);
  p.add("stagger", &T::stagger, false);
  p.add("repeat_u", &T::repeatU, 1.0f);
  p.add("repeat_v", &T::repeatV, 1.0f);
  p.add("offset_u", &T::offsetU, 0.0f);
  p.add("offset_v", &T::offsetV, 0.0f);
  p.add("rotate_uv", &T::rotateUV, 0.0f);
  p.add("noise_u", &T::noiseU, 0.0f);
  p.add("noise_v", &T::noiseV, 0.0f);
}

UVWGenMayaPlace2dTexture::~UVWGenMayaPlace2dTexture() { dropNoise(); }

// Releases the generator to the renderer it came from, which is why that pointer is kept. Clearing
// both makes repeated calls harmless, so renderBegin, renderEnd and the destructor can all use it.
void UVWGenMayaPlace2dTexture::dropNoise() {
  if (noise) releaseSharedNoise(noiseRenderer, noise);
  noise = nullptr;
  noiseRenderer = nullptr;
}

void UVWGenMayaPlace2dTexture::renderBegin(LumoRenderer *renderer) {
  cache.allocate(renderThreadCount(renderer));
  // A second renderBegin without renderEnd must not count the generator twice.
  dropNoise();
  noise = getSharedNoise(renderer);
  noiseRenderer = noise ? renderer : nullptr;
  // In fractal, word6 is the number of octaves, word3 the frequency step and word2 over word1 the
  // amplitude step.
  noiseParams.word2 = 0.606f;
  noiseParams.word3 = 1.5f;
  noiseParams.word6 = 6;
}

void UVWGenMayaPlace2dTexture::renderEnd(LumoRenderer *) {
  cache.free();
  dropNoise();
}

void UVWGenMayaPlace2dTexture::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  if (!cache.allocated()) cache.allocate(renderThreadCount(renderer));
  // Entries from the previous frame hold placements made with the old parameters, so they must not
  // be found again.
  cache.clear();
  inputGen = uvwgen ? asUVWGen(uvwgen->newInterface(LUtils::EXT_UVWGEN)) : nullptr;
  // The sines and cosines are computed once here; place reads them at every point.
  sinFrame = std::sin(rotateFrame);
  cosFrame = std::cos(rotateFrame);
  sinUV = std::sin(rotateUV);
  cosUV = std::cos(rotateUV);
  // The matrix is the derivative of the linear steps only: noise,
  // translation, wrapping, staggering and mirroring are left out.
  Matrix m = uvRotation(rotateFrame);
  for (int c = 0; c < 3; c++) {
    // Scaling x and y in all three columns scales the resulting u and v. A repeat of 4 with
    // coverage 0.5 multiplies u by 8.
    m[c].x *= repeatU;
    m[c].y *= repeatV;
    if (double(coverageU) > 1e-8) m[c].x /= coverageU;
    if (double(coverageV) > 1e-8) m[c].y /= coverageV;
  }
  // The uv rotation stands on the left because it acts last, as in place.
  placement = Transform(uvRotation(rotateUV) * m, Vector(0.0f, 0.0f, 0.0f));
}

float UVWGenMayaPlace2dTexture::fractal(float u, float v, bool vNoise) const {
  const NoiseParams &b = noiseParams;
  const double x = double(u * noiseScale), y = double(v * noiseScale);
  double sum = 0.0, total = 0.0, amplitude = 1.0, factor = 1.0;
  for (int k = 0; k < b.word6; k++) {
    // The third coordinate is zero for u and non-zero for v, which gives the two axes different
    // noise from the same point. Without a generator the sum stays zero.
    double n = noise ? noise->noise(b, x * factor, y * factor, vNoise ? factor : 0.0) : 0.0;
    if (b.word11) n = std::fabs(n);
    if (b.word7 >= 1 && b.word7 <= 3) sum += n * amplitude;
    total += amplitude;
    factor *= double(b.word3);
    amplitude = amplitude / double(b.word1) * double(b.word2);
  }
  // Dividing by the summed amplitudes keeps the scale independent of the octave count; no octaves
  // give 0.
  double r = total != 0.0 ? sum / total : 0.0;
  if (b.word7 == 2 || b.word11) r = std::fabs(r);
  return float(r);
}

Transform UVWGenMayaPlace2dTexture::place(const LumoContext &rc, bool &valid) {
  valid = true;
  Transform t0(1);
  // A connected generator takes precedence over the mapping of the hit surface.
  if (inputGen) t0 = inputGen->getUVWTransform(rc, valid);
  else if (LumoSDK::MappedSurface *surface = mappedSurfaceOf(static_cast<PluginBase *>(rc.hitSurfaceData)))
    surface->getMapping(t0, rc, uvwChannel);
  if (!valid) return t0;
  // Rejected before coverAxis, which divides by these values.
  if (std::fabs(coverageU) < minCoverage || std::fabs(coverageV) < minCoverage) {
    valid = false;
    return t0;
  }
  float u = t0.offs.x, v = t0.offs.y;
  const float w = t0.offs.z;
  // Both noises sample the undisturbed u and v, so they are computed before either coordinate
  // moves.
  const float nu = noiseU > minNoiseAmount ? fractal(u, v, false) : 0.0f;
  const float nv = noiseV > minNoiseAmount ? fractal(u, v, true) : 0.0f;
  u = u + (noiseU * 3.0f) * nu;
  v = v + (noiseV * 3.0f) * nv;

  // Rotation turns about the tile centre, so 0.5 is subtracted first and added back afterwards.
  float du = u - 0.5f, dv = v - 0.5f;
  float U = ((cosFrame * du + 0.5f) - sinFrame * dv) - translateFrameU;
  float V = ((sinFrame * du + 0.5f) + cosFrame * dv) - translateFrameV;
  // A point outside the covered part is still placed; only valid tells.
  U = coverAxis(U, coverageU, wrapU, valid);
  V = coverAxis(V, coverageV, wrapV, valid);
  U = U * repeatU + offsetU;
  V = V * repeatV + offsetV;
  // V goes first because staggering shifts U by half a tile and can change its parity: 0.75
  // becomes 1.25, now odd, and mirrorU then turns it into 1.75.
  if (tileParity(V) > 1.0f) {
    if (stagger) U += 0.5f;
    if (mirrorV) V = mirrorTile(V);
  }
  if (tileParity(U) > 1.0f && mirrorU) U = mirrorTile(U);

  du = U - 0.5f;
  dv = V - 0.5f;
  const float u2 = (cosUV * du + 0.5f) - sinUV * dv;
  const float v2 = (sinUV * du + 0.5f) + cosUV * dv;
  // w passes through unchanged, and the matrix chains the frame's placement onto the input's own
  // derivative.
  return Transform(placement.m * t0.m, Vector(u2, v2, w));
}

Transform UVWGenMayaPlace2dTexture::computePlacement(const LumoContext &rc, bool &valid) {
  const int thread = rc.getRenderThreadIndex();
  // The key is thread, ray level and shade stamp, so several queries for one shading point run
  // place once. Validity is stored too, which lets rejected points hit the cache.
  if (const UVWShadeCacheEntry *e = cache.find(thread, rc.rayLevel, rc.shadeStamp)) {
    valid = e->valid;
    return e->tm;
  }
  const Transform t = place(rc, valid);
  // Without a slot the result is still returned, only not remembered.
  if (UVWShadeCacheEntry *e = cache.slot(thread, rc.rayLevel)) {
    e->stamp = rc.shadeStamp;
    e->tm = t;
    e->valid = valid;
  }
  return t;
}

Transform UVWGenMayaPlace2dTexture::getUVWTransform(const LumoContext &rc, bool &valid) {
  return computePlacement(rc, valid);
}

Vector UVWGenMayaPlace2dTexture::getUVW(const LumoContext &rc, bool &valid) {
  return applyUVWTransform(computePlacement(rc, valid), rc);
}

Vector UVWGenMayaPlace2dTexture::getUVWFootprint(const LumoContext &rc, bool &valid) {
  const Transform t = getUVWTransform(rc, valid);
  // Only the matrix is applied, since the translation cancels out of differences between
  // neighbouring points.
  return footprintExtent(t.m * dPdx(rc), t.m * dPdy(rc));
}

// Returns 0 and leaves uvw untouched when the surface offers no mapping. Otherwise uvw is the
// surface's own mapping for uvwChannel, before any placement step; the unnamed int argument is
// ignored.
int UVWGenMayaPlace2dTexture::mappedUVW(const LumoContext &rc, PluginBase *surface, int, Vector &uvw) {
  LumoSDK::MappedSurface *mapped = mappedSurfaceOf(surface);
  if (!mapped) return 0;
  Transform t(1);
  uvw = mapped->getMapping(t, rc, uvwChannel).offs;
  return 1;
}

} // namespace LumoTextures
