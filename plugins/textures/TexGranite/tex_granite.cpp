// TexGranite: a solid cellular pattern; the nearest and second-nearest
// feature points pick one of three cell colours each and the size of the
// round spots around them, with a filler colour between the spots.
#include <algorithm>
#include <cmath>

#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/texture_input.h"
#include "plugins/textures/onetype/cell_grid.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

class TexGranite : public MappedTexture {
public:
  explicit TexGranite(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexGranite> p) {
    using T = TexGranite;
    MappedTexture::params(p, option3dMapping | optionWrap);
    p.add("color1_tex", &T::color1Tex);
    p.add("color2_tex", &T::color2Tex);
    p.add("color3_tex", &T::color3Tex);
    p.add("filler_color_tex", &T::fillerTex);
    p.add("cell_size", &T::cellSize, 0.15f);
    p.add("density", &T::density, 1.0f);
    p.add("mix_ratio", &T::mixRatio, 0.5f);
    p.add("spottyness", &T::spottyness, 0.3f);
    p.add("randomness", &T::randomness, 1.0f);
    p.add("threshold", &T::threshold, 0.5f);
    p.add("creases", &T::creases, true);
  }

  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    if (threshold <= 0.5f) threshold = 2.0f * threshold * threshold;
    else upper = threshold * threshold;
    density = std::max(1e-9f, density);
    cellSize = std::max(1e-9f, cellSize * 0.2f);
    if (mixRatio < 0.5f) {
      t1 = 1.0f - 0.5f * mixRatio;
      t2 = t1 + 0.25f * mixRatio;
    } else {
      t1 = 0.75f;
      t2 = (mixRatio - 0.5f) * 0.25f + 0.875f;
    }
  }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    TextureInterface *const colorTex[4] = {color1Tex, color2Tex, color3Tex, fillerTex};
    AColor c[4];
    for (int i = 0; i < 4; i++) c[i] = inputOr(colorTex[i], rc, fallback[i]);
    return pattern(uvw, c);
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  // N and O each lie in [0, 1], so the filler's weight 1 - N - O lies in
  // [-1, 1]: the result is linear in N, O and every colour, and the corners
  // of those ranges hold it.
  void colorBoundsUVW(AColor &min, AColor &max) override {
    TextureInterface *const colorTex[4] = {color1Tex, color2Tex, color3Tex, fillerTex};
    AColor lo[4], hi[4];
    for (int i = 0; i < 4; i++) {
      lo[i] = hi[i] = fallback[i];
      if (colorTex[i]) colorTex[i]->getTexColorBounds(lo[i], hi[i]);
    }
    // Any two of the three cell colours may be the nearest and second
    // nearest, so each pair is taken over the slot ranges.
    for (int ch = 0; ch < 4; ch++) {
      auto get = [ch](const AColor &a) { return ch < 3 ? a.color[ch] : a.alpha; };
      float l = INFINITY, h = -INFINITY;
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
          for (int a = 0; a < 2; a++)
            for (int b = 0; b < 2; b++) {
              const float n = float(a), o = float(b), f = 1.0f - n - o;
              const float ci[2] = {get(lo[i]), get(hi[i])}, cj[2] = {get(lo[j]), get(hi[j])},
                          cf[2] = {get(lo[3]), get(hi[3])};
              for (float x : ci)
                for (float y : cj)
                  for (float z : cf) {
                    const float v = x * n + y * o + z * f;
                    l = std::min(l, v);
                    h = std::max(h, v);
                  }
            }
      if (ch < 3) {
        min.color[ch] = l;
        max.color[ch] = h;
      } else {
        min.alpha = l;
        max.alpha = h;
      }
    }
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp);
  }

private:
  float level(float v) const {
    const float k = threshold;
    if (k <= 0.5f) return (0.5f - k) + (0.5f + k) * (1.0f - v);
    return upper > 1.0f - v ? 0.0f : (1.0f - v - upper) / (1.0f - upper);
  }

  AColor pattern(const Vector &p, const AColor c[4]) const {
    const float qx = p.x / cellSize, qy = p.y / cellSize, qz = p.z / cellSize;
    const NearestTwo near = nearestTwoFeatures(qx, qy, qz, randomness);
    const float f1 = near.f1, f2 = near.f2;
    const uint32_t id1 = near.id1, id2 = near.id2;
    const double r1 = cellUnit(cellNextState(id1)), r2 = cellUnit(cellNextState(id2));
    const AColor &a = c[colorIndex(r1)], &b = c[colorIndex(r2)];
    const float s1 = float(spottyness * 2.0 * (r1 - 0.75) + 1.0), s2 = float(spottyness * 2.0 * (r2 - 0.75) + 1.0);
    float i = 0.0f, j = 0.0f;
    if (density > 2.0f * f1) {
      i = s1 * (1.0f - std::sqrt(2.0f * f1 / density));
      if (density > 2.0f * f2) {
        j = s2 * (1.0f - std::sqrt(2.0f * f2 / density));
        if (creases) {
          i = std::fabs(j - i);
          j = 0.0f;
        }
      }
    }
    const float n = std::clamp(1.0f - level(i), 0.0f, 1.0f), o = std::clamp(1.0f - level(j), 0.0f, 1.0f);
    // a·N + b·O + filler·(1 - N - O), written so a channel all three share
    // stays exact.
    return c[3] + (a - c[3]) * n + (b - c[3]) * o;
  }

  // 0 (colour 1) below T1, 2 (colour 3) below T2, else 1 (colour 2).
  int colorIndex(double r) const { return r < double(t1) ? 0 : (r < double(t2) ? 2 : 1); }

  TextureInterface *color1Tex;
  TextureInterface *color2Tex;
  TextureInterface *color3Tex;
  TextureInterface *fillerTex;
  float cellSize;
  float density;
  float spottyness;
  float randomness;
  float threshold;
  float mixRatio;
  int creases;
  float upper = 0.0f, t1 = 0.75f, t2 = 0.875f;
  const AColor fallback[4] = {AColor(0.0f, 0.0f, 0.0f, 1.0f), AColor(0.549f, 0.784f, 0.392f, 1.0f),
                              AColor(0.627f, 0.824f, 0.823f, 1.0f), AColor(0.588f, 0.294f, 0.196f, 1.0f)};
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexGranite, "TexGranite", 200712140, "Granite texture plugin for Lumo");
