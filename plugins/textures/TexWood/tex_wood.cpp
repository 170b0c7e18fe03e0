// TexWood: rings around a centre in every uv tile, their radii from a layer
// table of random spacing rebuilt each frame, a vein colour fading into the
// filler along each ring, and grain spots scattered on a jittered grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/texture_input.h"
#include "plugins/textures/TexWood/wood_layers.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

// A neighbouring grid cell, and the squared distance, in cells, below which no point of it can
// lie. Two cells away that is 1, since a whole cell lies between.
struct WoodCell {
  int dx, dy;
  float bound;
};

// Nearest cells first; the outer ring is visited only while D is above 1.
const WoodCell kWoodCells[21] = {
    {0, 0, 0.0f},  {-1, 0, 0.0f}, {1, 0, 0.0f},  {0, -1, 0.0f}, {0, 1, 0.0f},  {-1, 1, 0.0f}, {-1, -1, 0.0f},
    {1, -1, 0.0f}, {1, 1, 0.0f},  {-1, 2, 1.0f}, {0, 2, 1.0f},  {1, 2, 1.0f},  {-1, -2, 1.0f}, {0, -2, 1.0f},
    {1, -2, 1.0f}, {-2, 1, 1.0f}, {-2, 0, 1.0f}, {-2, -1, 1.0f}, {2, 1, 1.0f}, {2, 0, 1.0f},  {2, -1, 1.0f}};

class TexWood : public MappedTexture {
public:
  // One octave until frameBegin derives the count from the depth range.
  explicit TexWood(LumoPluginDesc *desc) : MappedTexture(desc) { block.word6 = 1; }
  static void params(LumoSDK::Params<TexWood> p) {
    using T = TexWood;
    MappedTexture::params(p, option3dMapping | optionWrap);
    p.add("filler_color_tex", &T::fillerTex);
    p.add("vein_color_tex", &T::veinTex);
    p.add("vein_spread", &T::veinSpread, 0.25f);
    p.add("layer_size", &T::layerSize, 0.05f);
    p.add("randomness", &T::randomness, 0.5f);
    p.add("age", &T::age, 20.0f);
    p.add("grain_color_tex", &T::grainTex);
    p.add("grain_contr", &T::grainContr, 0.5f);
    p.add("grain_spacing", &T::grainSpacing, 0.01f);
    p.add("center_u", &T::centerU, 0.5f);
    p.add("center_v", &T::centerV, -0.5f);
    p.add("amplitude_x", &T::amplitudeX, 0.0f);
    p.add("amplitude_y", &T::amplitudeY, 0.0f);
    p.add("ratio", &T::ratio, 0.35f);
    p.add("ripples_x", &T::ripplesX, 1.0f);
    p.add("ripples_y", &T::ripplesY, 1.0f);
    p.add("ripples_z", &T::ripplesZ, 1.0f);
    p.add("depth_min", &T::depthMin, 0.0f);
    p.add("depth_max", &T::depthMax, 8.0f);
  }

  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    // Clamping the spacing also keeps the spot radius g at one cell or less. The default 0.01
    // gives g = 0.4 and a squared radius of 0.16, the member's initial value.
    grainSpacing = std::max(0.004f, grainSpacing);
    const float g = 0.004f / grainSpacing;
    grainRadius2 = g * g;
    // The octave count is the middle of the depth range, cut to an integer: 0 and 8 give 4.
    block.word6 = int((depthMin + depthMax) * 0.5f);
    buildWoodLayers(layerSize, randomness, age, layers);
  }

  // Swapping with an empty vector releases the memory, which clear would not. Until the next
  // frameBegin ringPosition sees no layers and returns 1.
  void frameEnd(LumoRenderer *) override { std::vector<float>().swap(layers); }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    const AColor filler = inputOr(fillerTex, rc, fillerDefault);
    const AColor vein = inputOr(veinTex, rc, veinDefault);
    const float h = distortion(uvw);
    const float x = amplitudeX * h + uvw.x, y = amplitudeY * h + uvw.y;
    // The position inside the tile, in double so that floor and the subtraction lose little; -0.25
    // becomes 0.75. Rings and grain both use the distorted position, so the spots follow the
    // ripples.
    const float fx = float(x - std::floor(double(x))), fy = float(y - std::floor(double(y)));
    // The centre is given in tile units and may lie outside the tile. The default v of -0.5 does,
    // so a tile shows arcs and not full circles.
    const float du = centerU - fx, dv = centerV - fy;
    const float t = ringPosition(std::sqrt(du * du + dv * dv));
    // A spread of 0 exactly on a ring start is still the vein itself.
    const float wv = (veinSpread == 0.0f && t == 0.0f) ? 1.0f : veinSpread / (2.0f * t + veinSpread);
    // The vein is pure at the inner edge of a ring and fades outwards: with a spread of 0.25 its
    // weight is 1 at t = 0, 0.2 at t = 0.5 and about 0.11 at t = 1.
    AColor color = filler * (1.0f - wv) + vein * wv;
    if (grainContr > 1e-5f) {
      const AColor grain = inputOr(grainTex, rc, grainDefault);
      const float D = grainDistance(fx, fy);
      // Both sides are squared distances in grid cells, so the root is needed only inside a spot.
      // There the grain fades linearly from the centre: halfway out, with a contrast of 0.5, g is
      // 0.25.
      if (D < grainRadius2) {
        const float g = (1.0f - std::sqrt(D / grainRadius2)) * grainContr;
        color = color * (1.0f - g) + grain * g;
      }
    }
    return color;
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  void colorBoundsUVW(AColor &min, AColor &max) override {
    AColor f0 = fillerDefault, f1 = fillerDefault, v0 = veinDefault, v1 = veinDefault;
    AColor g0 = grainDefault, g1 = grainDefault;
    if (fillerTex) fillerTex->getTexColorBounds(f0, f1);
    if (veinTex) veinTex->getTexColorBounds(v0, v1);
    if (grainTex) grainTex->getTexColorBounds(g0, g1);
    g0 = g0 * grainContr;
    g1 = g1 * grainContr;
    min = channelMin(channelMin(f0, v0), g0);
    max = channelMax(channelMax(f1, v1), g1);
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferencesSolid(rc, uvw, fp);
  }

private:
  // Without octaves the noise average is 0/0; the coordinates stay undistorted.
  float distortion(const Vector &uvw) const {
    // With a ratio near 1 the factor at the end is almost 0, so the noise is not worth computing.
    if (!((amplitudeX > 1e-5f || amplitudeY > 1e-5f) && ratio < 0.99999f) || block.word6 < 1) return 0.0f;
    const float px = uvw.x * ripplesX, py = uvw.y * ripplesY, pz = uvw.z * ripplesZ;
    const int kind = block.word7;
    const bool absolute = block.word11 != 0;
    double sum = 0.0, total = 0.0, a = 1.0, f = 1.0;
    for (int i = 0; i < block.word6; i++) {
      double n = perlin(block, px * f, py * f, pz * f);
      if (absolute) n = std::fabs(n);
      // For other kinds the sum stays 0 while the total grows, which gives a constant offset and
      // no ripples.
      if (kind >= 1 && kind <= 3) sum += n * a;
      total += a;
      f = f * block.word3;
      a = a / block.word1 * block.word2;
    }
    double m = sum / total;
    if (kind == 2 || absolute) m = std::fabs(m);
    // Maps an average in [-1, 1] to [0, 1 - ratio]: an average of 0 with the ratio 0.35 gives
    // 0.325.
    return float((1.0f - ratio) * 0.5f * (m + 1.0));
  }

  // The position of distance d within its ring, 0 at the inner edge and towards 1 at the outer.
  // Between edges at 0.10 and 0.15, d = 0.12 gives 0.4.
  float ringPosition(float d) const {
    const size_t n = layers.size();
    if (n <= 1) return 1.0f;
    const float *e = layers.data();
    // The last ring has no outer limit: past the final edge the result exceeds 1 and the vein goes
    // on fading.
    if (d >= e[n - 2]) return (d - e[n - 2]) / (e[n - 1] - e[n - 2]);
    float p = 0.0f;
    for (size_t i = 0; i < n; i++) {
      // Both conditions together make the divisor positive, so an edge that repeats the one before
      // it is passed over. The first ring starts at the centre, where p is 0.
      if (d >= p && e[i] > d) return (d - p) / (e[i] - p);
      p = e[i];
    }
    return 1.0f;
  }

  // Squared distance to the nearest jittered grain point around (fx, fy).
  float grainDistance(float fx, float fy) const {
    const float s = grainSpacing > 1e-9f ? grainSpacing : 1e-9f;
    const float gx = fx / s, gy = fy / s;
    const int cx = int(std::floor(gx)), cy = int(std::floor(gy));
    float D = 1e10f;
    for (int i = 0; i < 21; i++) {
      // Unsigned arithmetic lets negative cells and the products below wrap in a defined way; the
      // casts to int32_t further down bring the sign back.
      const uint32_t X = uint32_t(cx + kWoodCells[i].dx), Y = uint32_t(cy + kWoodCells[i].dy);
      // The hash depends on the cell alone, so a spot stays in place whichever neighbouring cell
      // is being shaded. Changing a constant here moves all the spots.
      const uint32_t k = X ^ Y ^ (X << 3) ^ (Y >> 2);
      const uint32_t q = (k * 131779u - Y + 1299689u) * 19394489u;
      const uint32_t r1 = (q ^ (q * 2u)) * 1217u + 179424671u;
      const uint32_t r2 = r1 * 1217u + 179424671u;
      // Dividing by 2 to the 32nd turns the hash into an offset within the cell: 2147483648 gives
      // 0.5.
      const float px = float(double(int32_t(X)) + r1 / 4294967296.0);
      const float py = float(double(int32_t(Y)) + r2 / 4294967296.0);
      const float ex = px - gx, ey = py - gy;
      D = std::min(D, ex * ex + ey * ey);
      // Stops once the next cell cannot hold a nearer point: after the first nine cells, D = 0.6
      // ends the search, while D = 1.3 goes on to the outer ring. The index test keeps the read
      // inside the table.
      if (i + 1 < 21 && !(D > kWoodCells[i + 1].bound)) break;
    }
    return D;
  }

  TextureInterface *fillerTex;
  TextureInterface *veinTex;
  float veinSpread, layerSize, randomness, age;
  TextureInterface *grainTex;
  float grainContr, grainSpacing;
  float centerU, centerV, amplitudeX, amplitudeY, ratio, ripplesX, ripplesY, ripplesZ, depthMin, depthMax;
  // The ring edges, built in frameBegin and released in frameEnd; shading only reads them.
  std::vector<float> layers;
  float grainRadius2 = 0.16f;
  NoiseParams block;
  const AColor fillerDefault{0.82f, 0.62f, 0.47f, 1.0f};
  const AColor veinDefault{0.15f, 0.07f, 0.03f, 1.0f};
  const AColor grainDefault{0.11f, 0.03f, 0.0f, 1.0f};
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexWood, "TexWood", 200711300, "Wood texture plugin for Lumo");
