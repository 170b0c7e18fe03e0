// Placement of mapped textures: the uvw point from the generator or the 3D
// point, crop and place with per-tile jitter, uv noise, the uvw bump basis.
#include "plugins/textures/base/mapped_texture.h"

#include <cmath>

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/textures/base/float_to_int.h"
#include "plugins/textures/base/random48.h"
#include "plugins/textures/base/shading_point.h"
#include "utils/messages/progress_callback.h"

namespace LumoTextures {

namespace {

// Turns a shading context into a uvw point and a footprint, then asks the subclass for the colour
// or gradient there. evalColor and evalBumpGradient both start with mapUVW, which takes the point
// from the generator or the 3D point, crops or places it and adds uv noise; a cleared valid flag
// ends the evaluation early. colorAt then picks the filtered or plain colour, also for the
// difference gradients. frameBegin has to run first, because it sets the generator interface and
// noise frequency that evaluation only reads.
bool filtering(const LumoContext &rc) {
  // The query is the core's and does not change the context.
  return const_cast<LumoContext &>(rc).isFilteringRequired() != 0;
}

// A difference over its step; a zero step leaves the plain difference.
float differenceQuotient(float difference, float step) { return step != 0.0f ? difference / step : difference; }

// 0xBF800008 and 0x3F800008: one and eight units of the last place.
constexpr float rangeLimit = 1.0000009536743164f;

} // namespace

void MappedTexture::frameBegin(LumoRenderer *renderer) {
  // The base call comes first because the parameter members read below are cached by then.
  CommonTexture::frameBegin(renderer);
  // A size of 0 would give an infinite frequency: the noise then stays at its
  // lattice value 0.
  uvNoise.frequency = uvNoiseSize != 0.0f ? 1.0f / uvNoiseSize : 0.0f;
  // Cleared before the lookup so that a generator removed since the last frame does not leave its
  // old interface behind.
  uvwgenInterface = nullptr;
  if (uvwgen) uvwgenInterface = asUVWGen(uvwgen->newInterface(LUtils::EXT_UVWGEN));
  // Only a warning: without a generator, uvw mapping leaves the caller's point unchanged, so
  // evalColor works at (0, 0, 0) everywhere.
  if (!uvwgenInterface && renderer) {
    LUtils::LumoSequenceData *sd = renderer->getSequenceData();
    if (sd && sd->progress) sd->progress->msgWarning("[CommonMappedTexture] No uvw generator specified.\n");
  }
}

// Maps uvw from the whole tile into the sector and returns false outside it. The caller must rule
// out a zero w or h, since both are divisors.
bool MappedTexture::place(Vector &uvw, Vector &fp) const {
  // The cell numbers are taken before tiling removes them, because they also seed the jitter. With
  // tiling, u = -0.25 gives cell -1 and becomes 0.75.
  const int64_t iu = floorToInt64(uvw.x), iv = floorToInt64(uvw.y);
  if (tileU) uvw.x -= float(iu);
  if (tileV) uvw.y -= float(iv);
  const double C = double(std::cos(-0.40142572f)), S = double(std::sin(-0.40142572f));
  // Mixes both cell numbers into one value whose fraction drives the seed, so a tile gets the same
  // jitter on each evaluation and thread. Cell (0, 0) gives seed 0.
  const double t = double(iu) * C - double(iv) * S;
  const double f = t - std::floor(t);
  const double seedValue = std::floor(std::sin(f * 713.1415522098541) * 16777215.0);
  // seedValue can be negative, so it passes through a signed integer before the mask keeps the low
  // 24 bits; -1 becomes 0xFFFFFF.
  const uint64_t seed = uint64_t(int64_t(seedValue)) & 0xFFFFFFu;
  Random48 rng(seed);
  const float r1 = rng.next(), r2 = rng.next();
  // Jitter moves the sector within the room it leaves free: w 0.5, jitter 1 and a draw of 0.4 give
  // an offset of 0.2. A nonzero offset replaces u or v; a zero one, as with w = 1, keeps them.
  const float ju = (1.0f - w) * jitter * r1, jv = (1.0f - h) * jitter * r2;
  const float u0 = ju != 0.0f ? ju : u, v0 = jv != 0.0f ? jv : v;
  // v counts down from the top edge: v0 = 0 and h = 0.25 accept uvw.y from 0.75 to 1.
  if (uvw.x < u0 || uvw.x > u0 + w || uvw.y > 1.0f - v0 || uvw.y < 1.0f - h - v0) return false;
  uvw.x = float((double(uvw.x) - u0) * (1.0 / w));
  uvw.y = float((double(uvw.y) - (double(1.0f - v0 - h))) * (1.0 / h));
  // The sector is stretched to the full 0..1 range, so the footprint grows by the same factor.
  fp = Vector(fp.x / w, fp.y / h, fp.z);
  return true;
}

// Sums octaves of noise along one coordinate, doubling the scale and halving the weight each time.
// Needs the noise tables, which addUVNoise checks for.
float MappedTexture::noiseSum(float coord, float phase) const {
  const PerlinNoise *tables = getPerlinNoise();
  float sum = 0.0f, s = 1.0f;
  // The cap also bounds the loop: in a very large float, subtracting 1 changes nothing and the
  // loop would not end.
  float levels = uvNoiseLevels < maxNoiseLevels ? uvNoiseLevels : maxNoiseLevels;
  if (!(levels > 0.0f)) return 0.0f;
  while (levels >= 1.0f) {
    const float n = float(tables->noise(uvNoise, 0.0, coord * s, phase * s));
    sum += n * uvNoiseAmount / s;
    s *= 2.0f;
    levels -= 1.0f;
  }
  // The last, partial level weighs by its fraction.
  if (levels > 0.0f) sum += float(tables->noise(uvNoise, 0.0, coord * s, phase * s)) * levels / s;
  return sum;
}

void MappedTexture::addUVNoise(Vector &uvw) const {
  if (!getPerlinNoise()) return;
  const float phase = uvNoiseAnimate ? uvNoisePhase : 0.0f;
  // The order matters: u moves by the noise of v, then v by the noise of the moved u. A sum of 0.5
  // shifts by 0.02, and never downwards, so only values above 1 are wrapped afterwards.
  uvw.x += std::fabs(noiseSum(uvw.y, phase) / 25.0f);
  uvw.y += std::fabs(noiseSum(uvw.x, phase) / 25.0f);
  if (uvw.x > 1.0f) uvw.x -= std::floor(uvw.x);
  if (uvw.y > 1.0f) uvw.y -= std::floor(uvw.y);
}

void MappedTexture::mapUVW(const LumoContext &rc, Vector &uvw, Vector &fp, bool &valid) {
  if (!use3dMapping) {
    if (uvwgenInterface) uvw = uvwgenInterface->getUVW(rc, valid);
    // With wrap off, a point beyond -1..1 on any axis is invalid; rangeLimit leaves a few rounding
    // steps of slack. 3D mapping skips this test.
    if (!wrap && (uvw.x < -rangeLimit || uvw.x > rangeLimit || uvw.y < -rangeLimit || uvw.y > rangeLimit ||
                  uvw.z < -rangeLimit || uvw.z > rangeLimit))
      valid = false;
    if (!valid) return;
  } else if (hitKind(rc) & 3) {
    uvw = shadingPoint(rc);
    if (ObjectShadeInstance *osi = objectMapping(rc)) osi->worldToObjectPoint(uvw, rc, shadingPoint(rc));
  } else {
    // For other hit kinds the ray direction itself serves as the uvw point.
    uvw = rc.unitDirection;
  }
  // The footprint comes from the generator in 3D mapping too. Its validity goes to a separate flag
  // so that it cannot reject a point already accepted.
  if (uvwgenInterface) {
    bool ignored = true;
    fp = uvwgenInterface->getUVWFootprint(rc, ignored);
  }
  if (placementType == 1) {
    // An empty sector has no points.
    if (w == 0.0f || h == 0.0f) {
      valid = false;
      return;
    }
    // Crop shrinks the full range onto the sector: u 0.25 and w 0.5 send 0..1 to 0.25..0.75. The v
    // offset is again measured from the top.
    const double ox = double(u) / w, oy = double(1.0f - v - h) / h;
    uvw = Vector(float(w * (uvw.x + ox)), float(h * (uvw.y + oy)), uvw.z);
    fp = Vector(w * fp.x, h * fp.y, fp.z);
  } else if (placementType == 2) {
    if (w == 0.0f || h == 0.0f || !place(uvw, fp)) {
      valid = false;
      return;
    }
  }
  // Noise comes last, so it distorts the coordinates after crop or place and cannot push a point
  // out of the sector test.
  if (uvNoiseOn) addUVNoise(uvw);
}

AColor MappedTexture::colorAt(const LumoContext &rc, const Vector &uvw, const Vector &fp) {
  return filtering(rc) ? evalColorUVWFiltered(rc, uvw, fp) : evalColorUVW(rc, uvw);
}

AColor MappedTexture::evalColor(const LumoContext &rc, bool &valid) {
  Vector uvw(0.0f, 0.0f, 0.0f), fp(0.0f, 0.0f, 0.0f);
  mapUVW(rc, uvw, fp, valid);
  if (!valid) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  return colorAt(rc, uvw, fp);
}

void MappedTexture::evalColorBounds(AColor &min, AColor &max) { colorBoundsUVW(min, max); }

Vector MappedTexture::evalBumpGradient(const LumoContext &rc, bool &valid) {
  Vector uvw(0.0f, 0.0f, 0.0f), fp(0.0f, 0.0f, 0.0f);
  mapUVW(rc, uvw, fp, valid);
  if (!valid) return Vector(0.0f, 0.0f, 0.0f);
  const Vector g = gradientUVW(rc, uvw, fp);
  if (!uvwgenInterface) return g;
  bool ok = false;
  // Without a valid transform the gradient stays in uvw space.
  const Transform t = uvwgenInterface->getUVWTransform(rc, ok);
  if (!ok) return g;
  // B's columns are the derivatives of uvw along world x, y, z; the rows of
  // its inverse are the cross products of those columns over the determinant.
  const Vector &c0 = t.m[0], &c1 = t.m[1], &c2 = t.m[2];
  auto cross = [](const Vector &a, const Vector &b, double out[3]) {
    out[0] = double(a.y) * b.z - double(a.z) * b.y;
    out[1] = double(a.z) * b.x - double(a.x) * b.z;
    out[2] = double(a.x) * b.y - double(a.y) * b.x;
  };
  double rows[3][3];
  cross(c1, c2, rows[0]);
  cross(c2, c0, rows[1]);
  cross(c0, c1, rows[2]);
  const double det = double(c0.x) * rows[0][0] + double(c0.y) * rows[0][1] + double(c0.z) * rows[0][2];
  Vector col[3];
  for (int j = 0; j < 3; j++) {
    // A singular transform has no inverse, so its columns become zero and the resulting gradient
    // is zero.
    if (det == 0.0) {
      col[j] = Vector(0.0f, 0.0f, 0.0f);
      continue;
    }
    // Column j of the inverse is the world direction in which uvw axis j grows. It is normalised
    // to keep direction only: a derivative of 2 along x gives 0.5, which becomes 1.
    col[j] = Vector(float(rows[0][j] / det), float(rows[1][j] / det), float(rows[2][j] / det));
    const float len = col[j].length();
    if (len > 1e-12f) col[j] = col[j] / len;
  }
  return col[0] * g.x + col[1] * g.y + col[2] * g.z;
}

Vector MappedTexture::gradientByDifferences(const LumoContext &rc, const Vector &uvw, const Vector &delta) {
  // delta serves as both step and filter footprint. A rise from 0.50 to 0.52 over a step of 0.01
  // has quotient 2 and gives -0.02.
  const float i0 = intensity(colorAt(rc, uvw, delta));
  const float iu = intensity(colorAt(rc, Vector(uvw.x + delta.x, uvw.y, uvw.z), delta));
  const float iv = intensity(colorAt(rc, Vector(uvw.x, uvw.y + delta.y, uvw.z), delta));
  return Vector(-0.01f * differenceQuotient(iu - i0, delta.x), -0.01f * differenceQuotient(iv - i0, delta.y), 0.0f);
}

Vector MappedTexture::gradientByDifferencesSolid(const LumoContext &rc, const Vector &uvw, const Vector &delta) {
  const float i0 = intensity(colorAt(rc, uvw, delta));
  const float iu = intensity(colorAt(rc, Vector(uvw.x + delta.x, uvw.y, uvw.z), delta));
  const float iv = intensity(colorAt(rc, Vector(uvw.x, uvw.y + delta.y, uvw.z), delta));
  const float iw = intensity(colorAt(rc, Vector(uvw.x, uvw.y, uvw.z + delta.z), delta));
  return Vector(differenceQuotient(iu - i0, delta.x), differenceQuotient(iv - i0, delta.y),
                differenceQuotient(iw - i0, delta.z));
}

void MappedTexture::params(LumoSDK::Params<MappedTexture> p, int options) {
  using M = MappedTexture;
  CommonTexture::params(p);
  if (options & optionTile) p.add("tile", &M::tile, true);
  // These optional entries default to on, unlike the members' own values of tile and use3dMapping,
  // so leaving out an entry changes behaviour. If both 3D options are passed, the entry that is
  // read wins.
  if (options & option3dMapping) p.add("use_3d_mapping", &M::use3dMapping, true);
  else if (options & option3dMappingUnread) p.add("use_3d_mapping", &M::unread3dMapping, true);
  if (options & optionWrap) p.add("wrap", &M::wrap, true);
  p.add("uvwgen", &M::uvwgen, LUtils::EXT_UVWGEN, "The uvw generator for the texture");
  p.add("placement_type", &M::placementType, 0,
        "The way the valid portion of the texture is applied: 0 - the whole texture is valid, 1 - crop, 2 -place");
  // The sector defaults cover the whole texture, so crop changes nothing until one of them is set.
  p.add("u", &M::u, 0.0f, "U coordinate of the valid texture sector");
  p.add("v", &M::v, 0.0f, "V coordinate of the valid texture sector");
  p.add("w", &M::w, 1.0f, "Width of the valid texture sector");
  p.add("h", &M::h, 1.0f, "Height of the valid texture sector");
  p.add("jitter", &M::jitter, 0.0f, "Amount of random placement variation");
  // In this class, tiling and jitter act only through place, that is with placement type 2.
  p.add("tile_u", &M::tileU, 0, "If true there is horizontal tiling");
  p.add("tile_v", &M::tileV, 0, "If true there is vertical tiling");
  p.add("uv_noise_on", &M::uvNoiseOn, 0, "If true the noise is enabled");
  p.add("uv_noise_animate", &M::uvNoiseAnimate, 0, "If true the noise is animated");
  p.add("uv_noise_amount", &M::uvNoiseAmount, 1.0f, "UV noise amount");
  p.add("uv_noise_levels", &M::uvNoiseLevels, 1.0f, "UV noise iterations");
  p.add("uv_noise_size", &M::uvNoiseSize, 1.0f, "UV noise size");
  p.add("un_noise_phase", &M::uvNoisePhase, 0.0f, "UV noise phase");
}

} // namespace LumoTextures
