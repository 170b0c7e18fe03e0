// TexCellular: colours from the squared distances to the nearest feature
// points of a jittered cell grid (dots, chips, cells, chess cells, plasma),
// and those distances as the vector output `components`.
#include "plugins/textures/TexCellular/cellular_distances.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

// The values of the `type` parameter; any other number gives the plain centre colour.
enum CellularType { cellDots = 0, cellChips = 1, cellCells = 2, cellChess = 3, cellPlasma = 4 };

// Used for a colour input that is not connected.
const AColor centreDefault(1.0f, 1.0f, 1.0f, 1.0f);
const AColor edgeDefault(0.5f, 0.5f, 0.5f, 1.0f);
const AColor bgDefault(0.0f, 0.0f, 0.0f, 1.0f);

// a at f = 0, b at f = 1. f is not clamped, so callers keep it within 0 to 1.
AColor mix(const AColor &a, const AColor &b, double f) {
  const float t = float(f), s = float(1.0 - f);
  return a * s + b * t;
}

class TexCellular;

// The `components` output: (F1, F2, F3) at the world hit point.
struct CellularComponents : TextureVectorInterface {
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  Vector getTexVector(const LumoContext &rc) override;
  void getTexVectorBounds(Vector &min, Vector &max) override {
    min = Vector(0.0f, 0.0f, 0.0f);
    max = Vector(1e18f, 1e18f, 1e18f);
  }
  TexCellular *owner = nullptr;
};

class TexCellular : public MappedTexture {
public:
  // The output is a member of the texture and reaches it through this pointer, so it is valid just
  // as long as the texture is.
  explicit TexCellular(LumoPluginDesc *desc) : MappedTexture(desc) { components.owner = this; }
  static void params(LumoSDK::Params<TexCellular> p) {
    using T = TexCellular;
    MappedTexture::params(p, option3dMapping);
    p.add("center_color", &T::centerColor);
    p.add("edge_color", &T::edgeColor);
    p.add("bg_color", &T::bgColor);
    p.add("size", &T::size, 0.2f);
    p.add("spread", &T::spread, 0.5f);
    p.add("density", &T::density, 0.25f);
    p.add("type", &T::type, 0, "0 = dots; 1 = chips; 2 = cells; 3 = chess cells; 4 = plasma");
    p.add("low", &T::low, 0.0f, "Low threshold (for the bg color)");
    p.add("middle", &T::middle, 0.5f, "Middle threshold (for the edge color)");
    p.add("high", &T::high, 1.0f, "High threshold (for the center color)");
    p.add("fractal", &T::fractal, false);
    p.add("fractal_iterations", &T::fractalIterations, 3.0f, "The number of fractal iterations");
    p.add("fractal_roughness", &T::fractalRoughness, 0.0f,
          "The fractal roughness (0.0f is very rough; 1.0 is smooth - i.e. no fractal)");
    p.output("components", &T::components,
             "Outputs (F(1), F(2), F(3)) (the distances to the three closest points in the cellular context) as a "
             "Vector");
  }

  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    // Must stay at the frame's start, before any evaluation: the table handed out by ready() is
    // read without a lock.
    counts.reset(density);
  }

  // Shared by the colour, the fractal levels and the `components` output. The results already
  // carry the 1 / spread factor.
  CellularResult distances(const Vector &p) { return cellularDistances(counts.ready(density), size, spread, type == cellChess, p); }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    const CellularResult r = distances(uvw);
    const AColor c = centerColor ? centerColor->getTexColor(rc) : centreDefault;
    const AColor e = edgeColor ? edgeColor->getTexColor(rc) : edgeDefault;
    const AColor b = bgColor ? bgColor->getTexColor(rc) : bgDefault;
    switch (type) {
    case cellDots: return ramp(fractalSum(uvw, r.f[0]), c, e, b);
    // The difference is 0 on the border between two points and grows inwards, so the ramp runs
    // backwards: 0.1 gives 0.8, between edge and background at the default thresholds, while 0.5
    // gives 0, the centre colour.
    case cellChips: return ramp(1.0 - 2.0 * fractalSum(uvw, r.f[1] - r.f[0]), c, e, b);
    case cellCells: {
      // Centre colour on the border, blending to the edge colour as the difference nears 1, then a
      // step to the background.
      const double d = r.f[1] - r.f[0];
      return d < 1.0 ? mix(c, e, d) : b;
    }
    case cellChess: {
      const double d = r.f[1] - r.f[0];
      // The nearest point's bit picks one colour for its whole region. The blend ends in that same
      // colour, so there is no step at 1.
      const AColor &k = r.bits[0] == 1 ? e : b;
      return d < 1.0 ? mix(c, k, d) : k;
    }
    case cellPlasma: {
      // With scaled distances 0.5 and 1.0 the product is 0.5, halfway from background to centre
      // colour.
      const double t = r.f[0] * r.f[1];
      return t < 1.0 ? mix(b, c, t) : c;
    }
    default: return c;
    }
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  // Each type returns one of the three colours or a blend of two with weights from 0 to 1, so the
  // extremes of the inputs' bounds enclose the result.
  void colorBoundsUVW(AColor &min, AColor &max) override {
    AColor c0 = centreDefault, c1 = c0, e0 = edgeDefault, e1 = e0, b0 = bgDefault, b1 = b0;
    if (centerColor) centerColor->getTexColorBounds(c0, c1);
    if (edgeColor) edgeColor->getTexColorBounds(e0, e1);
    if (bgColor) bgColor->getTexColorBounds(b0, b1);
    for (int i = 0; i < 3; i++) {
      min.color[i] = std::fmin(std::fmin(c0.color[i], e0.color[i]), b0.color[i]);
      max.color[i] = std::fmax(std::fmax(c1.color[i], e1.color[i]), b1.color[i]);
    }
    min.alpha = std::fmin(std::fmin(c0.alpha, e0.alpha), b0.alpha);
    max.alpha = std::fmax(std::fmax(c1.alpha, e1.alpha), b1.alpha);
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    const Vector g = gradientByDifferencesSolid(rc, uvw, fp);
    // The pattern is a function of p / size, so its slope grows as 1 / size; the factor size
    // cancels that. At size 0.2 a difference of 3 becomes -0.3.
    return Vector((0.0f - g.x) * size * 0.5f, (0.0f - g.y) * size * 0.5f, (0.0f - g.z) * size * 0.5f);
  }

private:
  // The three-stop ramp; an empty interval is never reached, so misordered
  // thresholds never divide by zero.
  AColor ramp(double x, const AColor &c, const AColor &e, const AColor &b) const {
    // With thresholds 0, 0.5 and 1, x = 0.75 gives an even blend of edge and background.
    const double lo = low, mid = middle, hi = high;
    if (x < lo) return c;
    if (x < mid) return mix(c, e, (x - lo) / (mid - lo));
    if (x < hi) return mix(e, b, (x - mid) / (hi - mid));
    return b;
  }

  // The value of dots (F1) or chips (F2 - F1) with the finer levels added
  // while it stays below high; the last, partial level of chips counts in
  // full.
  double fractalSum(const Vector &p, double value) {
    // The negated test also returns a NaN at once.
    if (!fractal || !(value < double(high))) return value;
    const bool dots = type == cellDots;
    // The step in frequency between levels, 2 - roughness: 2 at roughness 0, 1.5 at 0.5.
    const float m = (1.0f - fractalRoughness) * 2.0f + fractalRoughness;
    // The value passed in is the first iteration, hence the minus one. With 3.5 iterations and a
    // step of 2, r is 2.5: full levels at scales 2 and 4, then a partial one at 8.
    float scale = m, r = fractalIterations - 1.0f;
    // Reads scale by reference, so it must be called before scale is advanced. Dividing by scale
    // makes finer levels count for less.
    auto level = [&] {
      const CellularResult l = distances(Vector(p.x * scale, p.y * scale, p.z * scale));
      return (dots ? l.f[0] : l.f[1] - l.f[0]) / double(scale);
    };
    while (r >= 1.0f) {
      if (!(value < double(high))) return value;
      value += level();
      scale *= m;
      r -= 1.0f;
    }
    if (r > 0.0f && value < double(high)) value += dots ? double(r) * level() : level();
    return value;
  }

  friend struct CellularComponents;

  // Null when not connected, so each use tests them first.
  TextureInterface *centerColor;
  TextureInterface *edgeColor;
  TextureInterface *bgColor;
  float size, spread, density;
  float low, middle, high;
  int type;
  // Depends on density alone; size and spread can change without a refill. It is filled during
  // evaluation, under its own lock.
  CellCountTable counts;
  int fractal;
  float fractalIterations, fractalRoughness;
  CellularComponents components;
};

Vector CellularComponents::getTexVector(const LumoContext &rc) {
  // Takes the hit point itself rather than uvw, so the texture's placement has no effect here, nor
  // do the fractal levels.
  const CellularResult r = owner->distances(rc.hitPoint);
  return Vector(float(r.f[0]), float(r.f[1]), float(r.f[2]));
}

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexCellular, "TexCellular", 200711050, "Cellular texture plugin for Lumo");
