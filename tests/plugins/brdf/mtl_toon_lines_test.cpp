// MtlToon's lines on analytic spheres and rectangles rendered through the
// core's pinhole: the silhouette line of a sphere seen in perspective against
// its analytic radius, neighbours that are or are not toon-shaded, the line's
// transparency, lines in a mirror with and without secondary rays, creases,
// depth steps, distortion, the silhouette factor and the answer kept for a
// ray. The toon surfaces glow white and the background is grey, so a line
// pixel is the black one.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lumo/lumo_context.h"
#include "lumo/render_interfaces.h"
#include "plugins/brdf/base/toon_material.h"
#include "tests/plugins/brdf/material_scene.h"
#include "utils/params/def_params.h"

using namespace shading_test;

namespace toonlines {

constexpr int kSize = 64;
constexpr float kFov = 0.7853982f;
// Pixels per unit of the image plane at distance 1.
const double kFocal = kSize / (2.0 * std::tan(0.5 * double(kFov)));

// The core's pinhole gives its rays no differentials: this gives each camera
// ray the change of its unit direction per pixel across and down the image.
class PinholePixelSteps : public LumoCameraSampler {
public:
  void initRayContext(LumoContext &rc) override {
    const float step = float(1.0 / kFocal) / rc.rawDirection.length();
    const Vector u = rc.unitDirection;
    auto along = [&](const Vector &e) { return (e - u * dotf(u, e)) * step; };
    rc.ownDiff[0] = rc.ownDiff[1] = Vector(0.0f, 0.0f, 0.0f);
    rc.ownDiff[2] = along(Vector(1.0f, 0.0f, 0.0f));
    rc.ownDiff[3] = along(Vector(0.0f, -1.0f, 0.0f));
    rc.rayDifferentials = rc.ownDiff;
  }
};

constexpr float kBackground = 0.5f;

// The camera sampler and the base material stand before the scene and
// outlive its plug-ins.
struct ToonSceneParts {
  PinholePixelSteps steps;
  materialscene::GlowMaterial white{Color(1.0f)};
};

struct ToonScene : ToonSceneParts, materialscene::AnalyticScene {
  ToonScene() : AnalyticScene(kSize, kSize, {MTL_TOON_LIBRARY, BRDF_REFLECTION_LIBRARY}) {
    s.sdata.cameraSampler = &steps;
    s.fdata.fov = kFov;
    s.fdata.background = Color(kBackground);
  }
  struct Setting {
    const char *name;
    float value;
  };
  // A toon material over the white glow; the flags are set as integers.
  Plugin *toon(std::vector<Setting> settings) {
    Plugin *t = make("MtlToon");
    if (!t) return nullptr;
    set(t, new DefPluginParam("base_mtl", &white));
    for (const Setting &st : settings) {
      const std::string n = st.name;
      if (n == "doSecondary" || n == "divideByDist" || n == "doSilhouetteMult")
        set(t, new DefIntParam(st.name, int(st.value)));
      else
        set(t, new DefRealParam(st.name, st.value));
    }
    return t;
  }
  // A full mirror.
  Shadeable *mirror() {
    Plugin *m = make("BRDFReflection");
    if (!m) return nullptr;
    set(m, new DefColorParam("color", Color(1.0f)));
    // This layer reads its transparency as the reflection amount.
    set(m, new DefColorParam("transparency", Color(1.0f)));
    set(m, new DefRealParam("reflectionGlossiness", 1.0f));
    set(m, new DefRealParam("hilightGlossiness", 1.0f));
    return own(
        std::make_unique<materialscene::PluginSurface>(static_cast<BSDFInterface *>(m->newInterface(EXT_BSDF))));
  }
  // The red channel of every pixel, row by row.
  std::vector<float> renderRed() {
    std::vector<float> out;
    for (const Color &c : render()) out.push_back(c.r);
    return out;
  }
};

// The toon material's line overlay, for a hook to ask again.
ToonMaterialInterface *linesOf(materialscene::MaterialSurface *surface) {
  return static_cast<ToonMaterialInterface *>(
      surface->material->getPlugin()->newInterface(EXT_TOON_MATERIAL_INTERFACE));
}

bool isLine(float v) { return v < 0.25f * kBackground; }

// Where pixel (x, y)'s centre lies from the image centre, in pixels.
double radiusOf(int x, int y) { return std::hypot(x + 0.5 - 0.5 * kSize, y + 0.5 - 0.5 * kSize); }

// The image radius of the silhouette of a sphere of radius r on the axis at
// distance d.
double silhouetteRadius(double r, double d) { return kFocal * r / std::sqrt(d * d - r * r); }

// The share of the circle of radius r about the image centre that has a
// line pixel within one pixel.
double lineCoverage(const std::vector<float> &img, double r) {
  const int n = 720;
  int covered = 0;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * 3.14159265358979 * k / n;
    const double px = 0.5 * kSize + r * std::cos(a), py = 0.5 * kSize + r * std::sin(a);
    bool found = false;
    for (int y = int(py) - 2; y <= int(py) + 2 && !found; ++y)
      for (int x = int(px) - 2; x <= int(px) + 2 && !found; ++x) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
        found = isLine(img[size_t(y * kSize + x)]) && std::hypot(x + 0.5 - px, y + 0.5 - py) <= 1.0;
      }
    covered += found;
  }
  return double(covered) / n;
}

// Checks a sphere's image against its silhouette radius r: every line pixel
// within 1.5 pixels of it (and at most reach pixels inside), the pixels
// further in white, those outside grey. The counts of line and inner pixels.
struct SilhouetteCounts {
  int lines = 0, inner = 0;
};
SilhouetteCounts checkSilhouette(const std::vector<float> &img, double r, double reach) {
  SilhouetteCounts n;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float v = img[size_t(y * kSize + x)];
      const double rho = radiusOf(x, y);
      if (isLine(v)) {
        ++n.lines;
        EXPECT_NEAR(rho, r, 1.5) << x << "," << y;
        EXPECT_GT(rho, r - reach - 0.05) << x << "," << y;
      } else if (rho < r - 1.5) {
        ++n.inner;
        EXPECT_NEAR(v, 1.0f, 1e-5f) << x << "," << y;
      } else if (rho > r + 0.05) {
        EXPECT_NEAR(v, kBackground, 1e-5f) << x << "," << y;
      }
    }
  return n;
}

TEST(MtlToonLines, ASphereInPerspectiveHasItsLineAlongTheAnalyticSilhouette) {
  const double radius = 1.5, distance = 5.0;
  const double r = silhouetteRadius(radius, distance);
  for (float width : {1.0f, 2.0f}) {
    SCOPED_TRACE(::testing::Message() << "lineWidth " << width);
    ToonScene sc;
    sc.sphere(Vector(0.0f, 0.0f, -float(distance)), radius, sc.surface(sc.toon({{"lineWidth", width}})));
    const std::vector<float> img = sc.renderRed();
    ASSERT_EQ(img.size(), size_t(kSize * kSize));
    // The probes reach 0.71 line widths from the pixel.
    EXPECT_GT(checkSilhouette(img, r, 0.71 * width).lines, 0);
    if (width >= 2.0f) {
      EXPECT_GE(lineCoverage(img, r), 0.95);
    }
  }
}

// A probe that lands on another toon-shaded object that is not farther away
// passes; any other object, or one farther away, makes an outline. Two
// rectangles meet edge to edge in one plane, right of the image centre: the
// probes of the outer one land on the inner one nearer to the camera, so the
// outer one draws no line at the seam when the inner one is toon-shaded, and
// one when it is plain. (The inner one's probes land on points farther away.)
// The far one of two overlapping toon spheres leaves the outline to the near
// one; behind a plain sphere it draws its own.
TEST(MtlToonLines, NeighboursThatAreToonShadedAndNotFartherDrawNoOutline) {
  const Vector u(1, 0, 0), v(0, 1, 0);
  const float seam = 1.2f;
  const double seamColumn = 32.0 + kFocal * seam / 5.0;
  for (bool toonNeighbour : {true, false}) {
    SCOPED_TRACE(toonNeighbour ? "toon neighbour" : "plain neighbour");
    ToonScene sc;
    Plugin *t = sc.toon({{"lineWidth", 2.0f}});
    sc.rect(Vector(seam - 6.0f, 0.0f, -5.0f), u, v, 6.0f, 8.0f,
            toonNeighbour ? static_cast<Shadeable *>(sc.surface(t)) : sc.own(emitterShader(Color(1.0f))));
    sc.rect(Vector(seam + 6.0f, 0.0f, -5.0f), u, v, 6.0f, 8.0f, sc.surface(t));
    const std::vector<float> img = sc.renderRed();
    ASSERT_EQ(img.size(), size_t(kSize * kSize));
    for (int y = 0; y < kSize; ++y) {
      int outerLines = 0;
      for (int x = 0; x < kSize; ++x) {
        if (!isLine(img[size_t(y * kSize + x)])) continue;
        EXPECT_LT(std::fabs(x + 0.5 - seamColumn), 1.5) << x << "," << y << ": a line only at the seam";
        outerLines += x + 0.5 > seamColumn;
      }
      if (toonNeighbour) {
        EXPECT_EQ(outerLines, 0) << y;
      } else {
        EXPECT_GT(outerLines, 0) << y;
      }
    }
  }
  for (bool toonFront : {true, false}) {
    SCOPED_TRACE(toonFront ? "toon in front" : "plain in front");
    ToonScene sc;
    const Vector nearC(0.8f, 0.0f, -5.0f), farC(-0.8f, 0.0f, -7.0f);
    sc.sphere(nearC, 1.0, toonFront ? static_cast<Shadeable *>(sc.surface(sc.toon({{"lineWidth", 2.0f}})))
                                    : sc.own(emitterShader(Color(1.0f))));
    sc.sphere(farC, 1.5, sc.surface(sc.toon({{"lineWidth", 2.0f}})));
    const std::vector<float> img = sc.renderRed();
    ASSERT_EQ(img.size(), size_t(kSize * kSize));
    // Pixels of the far sphere next to the near one's silhouette: their rays
    // miss the near sphere by less than two pixels.
    int besideNear = 0, linesBesideNear = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const Vector d = normalize(Vector(float((x + 0.5 - 0.5 * kSize) / kFocal),
                                          float((0.5 * kSize - (y + 0.5)) / kFocal), -1.0f));
        const float along = dotf(nearC, d);
        const double missBy = std::sqrt(std::max(0.0f, dotf(nearC, nearC) - along * along)) - 1.0;
        const float alongFar = dotf(farC, d);
        const double farMiss = std::sqrt(std::max(0.0f, dotf(farC, farC) - alongFar * alongFar)) - 1.5;
        const double pixel = double(nearC.length()) / kFocal;
        if (missBy > 0.1 * pixel && missBy < 1.0 * pixel && farMiss < -3.0 * pixel) {
          ++besideNear;
          linesBesideNear += isLine(img[size_t(y * kSize + x)]);
        }
      }
    ASSERT_GT(besideNear, 10);
    if (toonFront) {
      EXPECT_EQ(linesBesideNear, 0);
    } else {
      EXPECT_GT(linesBesideNear, besideNear / 2);
    }
  }
}

// Two toon spheres side by side at one distance touch at a point. Their
// lines are their silhouettes, and of those only what each sphere draws
// alone: near the point of contact, where a probe lands on the other sphere
// no farther away, the pair draws less.
TEST(MtlToonLines, TwoTouchingToonSpheresAtOneDistanceDrawNothingBetweenThem) {
  const double distance = 6.0, radius = 1.0;
  // sides: which of the two spheres (left -1, right +1) the scene holds.
  auto lines = [&](std::vector<float> sides) {
    ToonScene sc;
    Plugin *t = sc.toon({{"lineWidth", 2.0f}});
    for (float side : sides) sc.sphere(Vector(side * float(radius), 0.0f, -float(distance)), radius, sc.surface(t));
    std::vector<bool> out;
    for (float v : sc.renderRed()) out.push_back(isLine(v));
    return out;
  };
  const std::vector<bool> pair = lines({-1.0f, 1.0f}), left = lines({-1.0f}), right = lines({1.0f});
  ASSERT_EQ(pair.size(), size_t(kSize * kSize));
  ASSERT_EQ(left.size(), pair.size());
  ASSERT_EQ(right.size(), pair.size());
  int inPair = 0, alone = 0;
  for (size_t i = 0; i < pair.size(); ++i) {
    inPair += pair[i];
    alone += left[i] || right[i];
    if (pair[i]) {
      EXPECT_TRUE(left[i] || right[i]) << i % kSize << "," << i / kSize;
    }
  }
  EXPECT_GT(inPair, 0);
  EXPECT_LT(inPair, alone);
  // The pixels beside the point of contact.
  for (int x : {31, 32})
    for (int y : {31, 32}) EXPECT_FALSE(pair[size_t(y * kSize + x)]) << x << "," << y;
}

// A half-opaque black line over white: colour and transparency both one
// half; the rest of the sphere keeps its colour and is opaque. The
// transparency is the shading result the image's alpha is made from.
TEST(MtlToonLines, AHalfOpaqueLineIsHalfTransparent) {
  ToonScene sc;
  materialscene::MaterialSurface *ball = sc.surface(sc.toon({{"lineWidth", 2.0f}, {"opacity", 0.5f}}));
  // Each pixel is shaded by one thread, once: its own slot.
  std::vector<float> alpha(size_t(kSize * kSize), -1.0f);
  ball->after = [&alpha](LumoContext &rc) {
    if (rc.rayLevel != 0) return;
    const int x = int(rc.imageX), y = int(rc.imageY);
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) alpha[size_t(y * kSize + x)] = 1.0f - rc.resultTransparency().r;
  };
  sc.sphere(Vector(0.0f, 0.0f, -5.0f), 1.5, ball);
  const std::vector<float> colour = sc.renderRed();
  ASSERT_EQ(colour.size(), size_t(kSize * kSize));
  ASSERT_EQ(alpha.size(), colour.size());
  const double r = silhouetteRadius(1.5, 5.0);
  int lines = 0, inside = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const size_t i = size_t(y * kSize + x);
      const double rho = radiusOf(x, y);
      if (rho > r) continue;
      if (rho > r - 1.5) {
        // Either the line or not.
        if (std::fabs(colour[i] - 1.0f) < 1e-5f) continue;
        ++lines;
        EXPECT_NEAR(colour[i], 0.5f, 1e-5f) << x << "," << y;
        EXPECT_NEAR(alpha[i], 0.5f, 1e-5f) << x << "," << y;
      } else {
        ++inside;
        EXPECT_NEAR(colour[i], 1.0f, 1e-5f) << x << "," << y;
        EXPECT_NEAR(alpha[i], 1.0f, 1e-5f) << x << "," << y;
      }
    }
  EXPECT_GT(lines, 20);
  EXPECT_GT(inside, 100);
}

// A toon sphere behind the camera seen in a mirror in front of it: the
// reflection has the sphere's line only with secondary rays on.
TEST(MtlToonLines, WithoutSecondaryRaysAMirrorShowsNoLines) {
  for (int secondary : {1, 0}) {
    SCOPED_TRACE(secondary ? "doSecondary on" : "doSecondary off");
    ToonScene sc;
    sc.rect(Vector(0.0f, 0.0f, -4.0f), Vector(1, 0, 0), Vector(0, 1, 0), 4.0f, 4.0f, sc.mirror());
    const double radius = 1.5, distance = 12.0;
    sc.sphere(Vector(0.0f, 0.0f, 4.0f), radius,
              sc.surface(sc.toon({{"lineWidth", 2.0f}, {"doSecondary", float(secondary)}})));
    const std::vector<float> img = sc.renderRed();
    ASSERT_EQ(img.size(), size_t(kSize * kSize));
    const double r = silhouetteRadius(radius, distance);
    const SilhouetteCounts n = checkSilhouette(img, r, 1.5);
    EXPECT_GT(n.inner, 100) << "the sphere is seen in the mirror";
    if (secondary) {
      EXPECT_GE(lineCoverage(img, r), 0.95);
    } else {
      EXPECT_EQ(n.lines, 0);
    }
  }
}

// An image of white toon surfaces whose line pixels lie only in the columns
// from..to - 1, in every row when `everyRow`, else nowhere.
void expectLinesInColumns(const std::vector<float> &img, int from, int to, bool everyRow) {
  for (int y = 0; y < kSize; ++y) {
    int rowLines = 0;
    for (int x = 0; x < kSize; ++x) {
      const float v = img[size_t(y * kSize + x)];
      if (!isLine(v)) {
        EXPECT_NEAR(v, 1.0f, 1e-5f) << x << "," << y;
        continue;
      }
      ++rowLines;
      EXPECT_TRUE(x >= from && x < to) << x << "," << y;
    }
    if (everyRow) {
      EXPECT_GT(rowLines, 0) << y;
    } else {
      EXPECT_EQ(rowLines, 0) << y;
    }
  }
}

// A card folded along a vertical line whose ridge faces the camera, both
// halves one toon object: a line along the ridge when the normals of the
// halves meet the normal threshold's test, nothing otherwise.
TEST(MtlToonLines, ACreaseIsALineWhereTheNormalsPartByTheThreshold) {
  struct Case {
    float halfAngleDeg, threshold;
    bool line;
  };
  // The halves' normals meet at cos(2 * half angle): 0 at 45, 0.5 at 30.
  for (const Case &c : std::vector<Case>{{45, 0.01f, true}, {30, 0.01f, false}, {30, 0.6f, true}, {45, -0.1f, false}}) {
    SCOPED_TRACE(::testing::Message() << c.halfAngleDeg << " degrees, threshold " << c.threshold);
    ToonScene sc;
    materialscene::MaterialSurface *card = sc.surface(sc.toon({{"lineWidth", 3.0f}, {"normalThreshold", c.threshold}}));
    const float a = c.halfAngleDeg * 3.14159265f / 180.0f;
    const Vector ridge(0.0f, 0.0f, -5.0f);
    const float half = 4.0f;
    const Vector left(-std::cos(a), 0.0f, -std::sin(a)), right(std::cos(a), 0.0f, -std::sin(a));
    sc.rect(ridge + left * half, left, Vector(0, -1, 0), half, 8.0f, card);
    sc.rect(ridge + right * half, right, Vector(0, 1, 0), half, 8.0f, card);
    const std::vector<float> img = sc.renderRed();
    ASSERT_EQ(img.size(), size_t(kSize * kSize));
    // The probes reach 2.1 pixels across the ridge at column 32.
    expectLinesInColumns(img, 30, 34, c.line);
  }
}

// One toon object made of a near half-plane over a far plane: the step
// between them is a line on its near side when it is steep against the
// depth threshold; the far side never draws it.
TEST(MtlToonLines, ADepthStepIsALineOnItsNearSide) {
  for (float threshold : {0.01f, 2.0f}) {
    SCOPED_TRACE(::testing::Message() << "zThreshold " << threshold);
    ToonScene sc;
    materialscene::MaterialSurface *obj = sc.surface(sc.toon({{"lineWidth", 3.0f}, {"zThreshold", threshold}}));
    sc.rect(Vector(-5.0f, 0.0f, -4.0f), Vector(1, 0, 0), Vector(0, 1, 0), 5.0f, 8.0f, obj);
    sc.rect(Vector(0.0f, 0.0f, -6.0f), Vector(1, 0, 0), Vector(0, 1, 0), 10.0f, 10.0f, obj);
    const std::vector<float> img = sc.renderRed();
    ASSERT_EQ(img.size(), size_t(kSize * kSize));
    // The step at column 32 seen from up to 2.1 pixels before it.
    expectLinesInColumns(img, 29, 32, threshold < 1.0f);
  }
}

// The columns of the middle row that show a line, for a toon square of side
// 2 at distance 5 (edges at 32 -+ 15.45) in front of the background.
// A texture whose grey rises by `slope` per unit of world x.
class RisingTexture : public PluginBase, public TextureInterface {
public:
  explicit RisingTexture(float s) : slope(s) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_TEXTURE) return static_cast<TextureInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  AColor getTexColor(const LumoContext &rc) override { return AColor(Color(slope * rc.hitPoint.x), 1.0f); }
  void getTexColorBounds(AColor &mn, AColor &mx) override {
    mn = AColor(Color(-1e3f), 1.0f);
    mx = AColor(Color(1e3f), 1.0f);
  }
  float slope;
};

// A texture whose grey rises by `slope` per unit of the hit's first surface
// coordinate (the barycentric weight of the second corner).
class RisingInUTexture : public RisingTexture {
public:
  using RisingTexture::RisingTexture;
  AColor getTexColor(const LumoContext &rc) override { return AColor(Color(slope * rc.hit.weights[1]), 1.0f); }
};

// texture: set as `distortTex` when not null.
std::vector<int> squareLineColumns(std::vector<ToonScene::Setting> settings, LumoPluginParameter *texture = nullptr) {
  ToonScene sc;
  Plugin *t = sc.toon(settings);
  if (texture) sc.set(t, texture);
  sc.rect(Vector(0.0f, 0.0f, -5.0f), Vector(1, 0, 0), Vector(0, 1, 0), 1.0f, 1.0f, sc.surface(t));
  const std::vector<float> img = sc.renderRed();
  std::vector<int> cols;
  if (img.size() != size_t(kSize * kSize)) return cols;
  for (int x = 0; x < kSize; ++x)
    if (isLine(img[size_t(32 * kSize + x)])) cols.push_back(x);
  return cols;
}

// A distortion moves the probes by that many pixel steps: shifted right by
// three, the left edge loses its line and the right edge's widens to reach
// three pixels further in. A distortion texture replaces the fixed shift by
// its difference across the hit: none for a constant texture, three steps
// for one that rises along x as much.
TEST(MtlToonLines, DistortionShiftsTheProbes) {
  const double left = 32.0 - kFocal / 5.0, right = 32.0 + kFocal / 5.0;
  const std::vector<int> plain = squareLineColumns({{"lineWidth", 2.0f}});
  const std::vector<int> shifted = squareLineColumns({{"lineWidth", 2.0f}, {"distort", 3.0f}});
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(shifted.empty());
  bool plainLeft = false;
  for (int x : plain) {
    EXPECT_LT(std::min(std::fabs(x + 0.5 - left), std::fabs(x + 0.5 - right)), 1.5) << x;
    plainLeft |= x < 32;
  }
  EXPECT_TRUE(plainLeft);
  int widest = kSize;
  for (int x : shifted) {
    EXPECT_GT(x + 0.5, 32.0) << x << ": no line at the left edge";
    EXPECT_LT(x + 0.5, right) << x;
    EXPECT_GT(x + 0.5, right - 3.0 - 1.42) << x;
    widest = std::min(widest, x);
  }
  EXPECT_LT(widest + 0.5, right - 3.0) << "the band reaches three pixels further in";
  EXPECT_EQ(squareLineColumns({{"lineWidth", 2.0f}, {"distort", 3.0f}}, new DefColorParam("distortTex", Color(0.7f))),
            plain);
  // Rising by 10 per unit: the difference across 0.1 / distance of the
  // surface's x tangent on either side of the hit is 0.4, which the factor
  // 150 * 0.01 / 0.2 makes three pixel steps along x (none along y, which
  // the middle row does not see).
  RisingTexture rising(10.0f);
  EXPECT_EQ(squareLineColumns({{"lineWidth", 2.0f}, {"distort", -5.0f}, {"distortTexMult", 150.0f}},
                              new DefPluginParam("distortTex", &rising)),
            shifted);
  // The surface coordinate moves by 0.1 either way: a texture rising by 2
  // per unit of it differs by 0.4 as well.
  RisingInUTexture risingInU(2.0f);
  EXPECT_EQ(squareLineColumns({{"lineWidth", 2.0f}, {"distort", -5.0f}, {"distortTexMult", 150.0f}},
                              new DefPluginParam("distortTex", &risingInU)),
            shifted);
}

// The silhouette width is the line width times silhouetteMult only with
// doSilhouetteMult on: off, the factor set is ignored.
TEST(MtlToonLines, TheSilhouetteFactorCountsOnlyWhenSwitchedOn) {
  const double edge = kFocal / 5.0;
  // How far inside the square's edge a column of the middle row lies.
  auto inside = [edge](int x) { return edge - std::fabs(x + 0.5 - 32.0); };
  const std::vector<int> plain = squareLineColumns({{"lineWidth", 2.0f}});
  EXPECT_EQ(squareLineColumns({{"lineWidth", 2.0f}, {"silhouetteMult", 2.5f}}), plain);
  const std::vector<int> wide =
      squareLineColumns({{"lineWidth", 2.0f}, {"silhouetteMult", 2.5f}, {"doSilhouetteMult", 1.0f}});
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(wide.empty());
  // The probes reach 1.41 and 3.54 pixels.
  for (int x : plain) {
    EXPECT_GT(inside(x), 0.0) << x;
    EXPECT_LT(inside(x), 1.42) << x;
  }
  int further = 0;
  for (int x : wide) {
    EXPECT_GT(inside(x), 0.0) << x;
    EXPECT_LT(inside(x), 3.54) << x;
    further += inside(x) > 1.42;
  }
  EXPECT_GT(further, 0);
}

// Asked again for the same ray, the material answers from what it kept and
// traces no probe; a new ray of the context is tested again. The probes are
// counted where they ask the background rectangle for its sampler.
TEST(MtlToonLines, TheAnswerForARayIsKeptAndANewRayIsTestedAgain) {
  ToonScene sc;
  std::atomic<int> probed[2] = {{0}, {0}};
  auto backdrop = std::make_unique<SamplerShader>();
  backdrop->make = [&probed](LumoContext &rc) -> BSDFSampler * {
    if (rc.rayFlags & LumoContext::flagShadow) probed[rc.getRenderThreadIndex() & 1]++;
    auto *e = new EmitterSampler;
    e->emission = Color(kBackground);
    return e;
  };
  backdrop->drop = [](BSDFSampler *b) { delete static_cast<EmitterSampler *>(b); };
  sc.rect(Vector(0.0f, 0.0f, -9.0f), Vector(1, 0, 0), Vector(0, 1, 0), 20.0f, 20.0f, sc.own(std::move(backdrop)));
  materialscene::MaterialSurface *square = sc.surface(sc.toon({{"lineWidth", 2.0f}, {"opacity", 0.5f}}));
  std::atomic<int> asked{0}, probedAgain{0}, newRayNotProbed{0};
  ToonMaterialInterface *overlay = linesOf(square);
  ASSERT_NE(overlay, nullptr);
  square->after = [&](LumoContext &rc) {
    ToonMaterialInterface &lines = *overlay;
    if (rc.resultColor().r > 0.75f) return;
    ++asked;
    std::atomic<int> &count = probed[rc.getRenderThreadIndex() & 1];
    const int before = count.load();
    lines.applyToonLines(rc);
    if (count.load() != before) ++probedAgain;
    const uint32_t stamp = rc.shadeStamp;
    rc.nextStamp();
    const int kept = count.load();
    lines.applyToonLines(rc);
    if (count.load() == kept) ++newRayNotProbed;
    rc.shadeStamp = stamp;
  };
  sc.rect(Vector(0.0f, 0.0f, -5.0f), Vector(1, 0, 0), Vector(0, 1, 0), 1.0f, 1.0f, square);
  const std::vector<float> img = sc.renderRed();
  ASSERT_EQ(img.size(), size_t(kSize * kSize));
  EXPECT_GT(asked.load(), 20);
  EXPECT_EQ(probedAgain.load(), 0);
  EXPECT_EQ(newRayNotProbed.load(), 0);
  // Each of the three overlays let half of the colour through.
  int lines = 0;
  for (float v : img)
    if (v < 0.25f) {
      ++lines;
      EXPECT_NEAR(v, 0.125f, 1e-5f);
    }
  EXPECT_EQ(lines, asked.load());
}

} // namespace toonlines
