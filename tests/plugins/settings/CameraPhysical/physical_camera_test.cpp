// The physical camera against thin-lens optics: exposure and white balance,
// the field of view of the film gate, rays of one pixel meeting in the focus
// plane, the shutter of each camera type, packets equal to single rays, and
// finite results where the parameters would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/frame_data.h"
#include "lumo/renderer.h"
#include "plugins/settings/CameraPhysical/physical_camera.h"

using namespace LUtils;

namespace {

// The parameters' defaults.
CameraPhysicalParams defaultCameraParams() {
  CameraPhysicalParams p{};
  p.on = 1;
  p.type = 0;
  p.film_width = 36.0f;
  p.focal_length = 40.0f;
  p.zoom_factor = 1.0f;
  p.distortion = 0.0f;
  p.f_number = 8.0f;
  p.lens_shift = 0.0f;
  p.shutter_speed = 300.0f;
  p.shutter_angle = 180.0f;
  p.shutter_offset = 0.0f;
  p.latency = 0.0f;
  p.ISO = 200.0f;
  p.specify_focus = 0;
  p.focus_distance = 200.0f;
  p.targeted = 1;
  p.target_distance = 200.0f;
  p.dof_display_threshold = 0.001f;
  p.exposure = 1;
  p.white_balance = Color(1.0f, 1.0f, 1.0f);
  p.vignetting = 1;
  p.blades_enable = 0;
  p.blades_num = 5;
  p.blades_rotation = 0.0f;
  p.center_bias = 0.0f;
  p.anisotropy = 0.0f;
  p.use_dof = 0;
  p.use_moblur = 0;
  p.subdivs = 6;
  return p;
}

// A renderer over a sequence without units or output options (plain) or
// the front end's, which has both.
class CameraRenderer : public LumoRenderer {
public:
  explicit CameraRenderer(bool frontEnd) : sd(frontEnd ? &front : &plain) {
    fd.img_width = 64;
    fd.img_height = 48;
    fd.devAspect = 1.0f;
  }
  LumoSequenceData *getSequenceData() override { return sd; }
  LumoFrameData *getFrameData() override { return &fd; }
  LumoSequenceData plain;
  TmkLumoCore::SequenceData front{nullptr};
  LumoSequenceData *sd;
  LumoFrameData fd;
};

struct CameraCase {
  CameraPhysicalParams p = defaultCameraParams();
  PhysicalCamera camera;
  CameraRenderer r;
  explicit CameraCase(bool frontEnd = false) : r(frontEnd) {}
  // Installs, begins the render and the frame.
  void start() {
    camera.setParams(&p);
    camera.renderBegin(&r);
    camera.frameBegin(&r);
  }
};

void expectRelative(float got, double want, double tolerance) {
  EXPECT_NEAR(got, want, std::fabs(want) * tolerance) << got << " vs " << want;
}

TEST(PhysicalCamera, ExposureOfTheListedCamera) {
  CameraCase c;
  c.start();
  const CameraState s = c.camera.computeState(c.r.sd);
  EXPECT_FLOAT_EQ(s.imageDistance, 50.0f);
  EXPECT_FLOAT_EQ(s.apertureDiameter, 5.0f);
  EXPECT_FLOAT_EQ(s.shutterLength, 0.1f);
  // m = 200 / 50 = 4, effective f-number (m + 1) / m x 8 = 10:
  // 0.1 / 30 x 0.008333334 / 100 x 200.
  const double want = 0.1 / 30.0 * 0.008333334 / 100.0 * 200.0;
  EXPECT_NEAR(want, 5.5556e-5, 1e-9);
  const Color m = c.camera.getColorMultiplier();
  for (int i = 0; i < 3; ++i) expectRelative(m[i], want, 1e-4);
}

TEST(PhysicalCamera, WhiteBalanceDividesByItsMean) {
  CameraCase c;
  c.p.white_balance = Color(0.5f, 1.0f, 1.0f);
  c.p.exposure = 0;
  c.start();
  const Color m = c.camera.getColorMultiplier();
  EXPECT_FLOAT_EQ(m.r, 1.5f);
  EXPECT_FLOAT_EQ(m.g, 0.75f);
  EXPECT_FLOAT_EQ(m.b, 0.75f);
}

// Scene units: the film and the lens in scene units, the exposure over the
// photometric scale; the two distances stay as given.
TEST(PhysicalCamera, UnitsScaleTheLensButNotTheDistances) {
  CameraCase c(true);
  SequenceDataUnitsInfo &units = c.r.front;
  units.metersScale = 0.01; // centimetres: 0.1 scene units per millimetre
  units.photometricScale = 0.5;
  c.start();
  const CameraState s = c.camera.computeState(c.r.sd);
  EXPECT_FLOAT_EQ(s.filmWidth, 3.6f);
  EXPECT_FLOAT_EQ(s.focalLength, 4.0f);
  EXPECT_EQ(s.focusDistance, 200.0f);
  // 1 / (1/4 - 1/200), m = 200 / that, N = (m + 1) / m x 8.
  const double image = 1.0 / (0.25 - 0.005), mag = 200.0 / image, n = (mag + 1.0) / mag * 8.0;
  const double want = 0.1 / 30.0 * 0.008333334 / (n * n) * 200.0 / 0.5;
  expectRelative(c.camera.getColorMultiplier().g, want, 1e-4);
}

TEST(PhysicalCamera, FieldOfViewOfTheFilmGate) {
  CameraCase c;
  c.start();
  EXPECT_NEAR(c.r.fd.fov, 2.0 * std::atan(18.0 / 40.0), 1e-4);
  // Zoom narrows it.
  c.p.zoom_factor = 2.0f;
  EXPECT_NEAR(c.camera.computeFov(c.r.sd), 2.0 * std::atan(9.0 / 40.0), 1e-4);
  // A gate far wider than the lens is reported as 0.99 pi at most.
  c.p.zoom_factor = 1.0f;
  c.p.film_width = 1e6f;
  EXPECT_FLOAT_EQ(c.camera.computeFov(c.r.sd), 0.99f * 3.1415927f);
}

// Thin lens: every ray through one pixel, whatever its lens sample, passes
// through one point of the focus plane.
TEST(PhysicalCamera, RaysOfOnePixelMeetInTheFocusPlane) {
  const struct {
    int blades;
    float bias, anisotropy;
  } apertures[] = {{0, 0.0f, 0.0f}, {6, 0.5f, 0.3f}, {5, -0.5f, -0.4f}};
  for (const auto &a : apertures) {
    CameraCase c;
    c.p.f_number = 1.4f;
    c.p.blades_enable = a.blades > 0;
    c.p.blades_num = a.blades;
    c.p.blades_rotation = 15.0f;
    c.p.center_bias = a.bias;
    c.p.anisotropy = a.anisotropy;
    // A camera turned about y and moved.
    const float co = std::cos(0.3f), si = std::sin(0.3f);
    c.r.fd.camToWorld = Transform(Matrix(Vector(co, 0, -si), Vector(0, 1, 0), Vector(si, 0, co)), Vector(5, -2, 7));
    c.start();
    const Transform toCam = c.r.fd.camToWorld.inverse();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u01(0.0f, 0.999f);
    std::vector<Vector> hits;
    float spread = 0.0f;
    Vector first(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 64; ++i) {
      CameraRay ray;
      double mn = -1, mx = -1;
      Color colour(1.0f);
      ASSERT_EQ(c.camera.getScreenRay(13.25, 30.5, 0.0, u01(rng), u01(rng), ray, mn, mx, nullptr, colour), 1);
      EXPECT_EQ(mn, 0.0);
      EXPECT_EQ(mx, 1e18);
      EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-6f);
      const Vector o = toCam.transformPoint(ray.origin), d = toCam.transformDir(ray.direction);
      if (i == 0) first = o;
      spread = std::max(spread, (o - first).length());
      const float t = (-200.0f - o.z) / d.z;
      hits.push_back(o + d * t);
    }
    EXPECT_GT(spread, 5.0f) << "lens samples spread over the aperture";
    for (const Vector &h : hits)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(h[k], hits[0][k], 1e-4 * std::max(1.0f, hits[0].length())) << a.blades;
  }
}

// A bladed aperture keeps its lens points inside the regular polygon.
TEST(PhysicalCamera, BladedApertureIsThePolygon) {
  CameraCase c;
  c.p.f_number = 2.0f;
  c.p.blades_enable = 1;
  c.p.blades_num = 6;
  c.start();
  const double radius = 40.0 / 2.0 / 2.0, inner = radius * std::cos(3.14159265358979 / 6);
  double nearest = 1e9, farthest = 0.0;
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) {
      CameraRay ray;
      ASSERT_TRUE(
          c.camera.lensRay(0.0, 0.0, (i + 0.5f) / 32, (j + 0.5f) / 32, c.camera.interpolateState(0.0), nullptr, ray));
      const double r = std::hypot(ray.origin.x, ray.origin.y);
      farthest = std::max(farthest, r);
      if (i == 31) nearest = std::min(nearest, r);
    }
  EXPECT_LE(farthest, radius * (1.0 + 1e-6));
  // The outermost ring reaches the edges, never cut to the inscribed circle.
  EXPECT_GT(farthest, inner);
  EXPECT_LT(nearest, radius);
  // With no blades the aperture is round.
  c.p.blades_num = 0;
  c.camera.frameBegin(&c.r);
  EXPECT_EQ(c.camera.interpolateState(0.0).bladeCount, 0);
}

// The image maps onto the film: the centre looks along -z, the left edge to
// -x, the top to +y; vignetting darkens the corners.
TEST(PhysicalCamera, ImagePositionsAndVignetting) {
  CameraCase c;
  c.p.f_number = 1e6f; // a pinhole
  c.start();
  CameraRay ray;
  double mn, mx;
  Color centre(1.0f), corner(1.0f);
  ASSERT_TRUE(c.camera.getScreenRay(32.0, 24.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, centre));
  EXPECT_NEAR(ray.direction.z, -1.0f, 1e-6f);
  ASSERT_TRUE(c.camera.getScreenRay(0.0, 24.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, corner));
  EXPECT_LT(ray.direction.x, 0.0f);
  EXPECT_NEAR(ray.direction.y, 0.0f, 1e-6f);
  ASSERT_TRUE(c.camera.getScreenRay(32.0, 0.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, corner));
  EXPECT_GT(ray.direction.y, 0.0f);
  EXPECT_FLOAT_EQ(centre.r, 1.0f);
  // cos^4 of the angle off the axis: (40^2 / (40^2 + 13.5^2))^2.
  Color edge(1.0f);
  ASSERT_TRUE(c.camera.getScreenRay(32.0, 0.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, edge));
  const double cos2 = 1600.0 / (1600.0 + 13.5 * 13.5);
  EXPECT_NEAR(edge.g, cos2 * cos2, 1e-4);
  c.p.vignetting = 0;
  c.camera.frameBegin(&c.r);
  Color flat(1.0f);
  ASSERT_TRUE(c.camera.getScreenRay(32.0, 0.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, flat));
  EXPECT_EQ(flat, Color(1.0f));
}

// The differentials are central differences of a hundredth of a pixel; for a
// pinhole the origin does not move and the direction follows the image.
TEST(PhysicalCamera, DifferentialsFollowTheImage) {
  CameraCase c;
  c.p.f_number = 0.0f; // no aperture at all: a pinhole
  c.start();
  auto dirAt = [&](double x, double y) {
    CameraRay ray;
    double mn, mx;
    Color colour(1.0f);
    c.camera.getScreenRay(x, y, 0.0, 0.3f, 0.6f, ray, mn, mx, nullptr, colour);
    return ray.direction;
  };
  CameraRay ray;
  double mn, mx;
  Color colour(1.0f);
  Vector diff[4];
  ASSERT_EQ(c.camera.getScreenRay(10.0, 7.0, 0.0, 0.3f, 0.6f, ray, mn, mx, diff, colour), 1);
  EXPECT_EQ(diff[0].length(), 0.0f);
  EXPECT_EQ(diff[1].length(), 0.0f);
  const Vector dx = (dirAt(10.05, 7.0) - dirAt(9.95, 7.0)) / 0.1f;
  const Vector dy = (dirAt(10.0, 7.05) - dirAt(10.0, 6.95)) / 0.1f;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(diff[2][k], dx[k], 2e-3f * dx.length());
    EXPECT_NEAR(diff[3][k], dy[k], 2e-3f * dy.length());
  }
}

TEST(PhysicalCamera, PacketsAreTheSingleRays) {
  CameraCase c;
  c.start();
  const int n = 6;
  const double xs[n] = {0.5, 10.0, 31.5, 40.25, 63.0, 20.0}, ys[n] = {0.5, 47.0, 24.0, 3.0, 30.0, 11.0};
  const float us[n] = {0.1f, 0.9f, 0.5f, 0.3f, 0.7f, 0.0f}, vs[n] = {0.2f, 0.4f, 0.6f, 0.8f, 0.1f, 0.5f};
  Vector origins[n], dirs[n], diffs[4 * n];
  double mns[n], mxs[n];
  float f0[n], f1[n], f2[n], survival[n];
  CameraRayPacket packet;
  packet.count = n;
  packet.origins = origins;
  packet.directions = dirs;
  packet.differentials = diffs;
  packet.minDistances = mns;
  packet.maxDistances = mxs;
  packet.factors[0] = f0, packet.factors[1] = f1, packet.factors[2] = f2;
  packet.survival = survival;
  EXPECT_EQ(c.camera.getScreenRays(packet, xs, ys, us, vs, 1), 1);
  EXPECT_EQ(packet.marker, 1);
  for (int i = 0; i < n; ++i) {
    CameraRay ray;
    double mn, mx;
    Vector d[4];
    Color colour(1.0f);
    ASSERT_EQ(c.camera.getScreenRay(xs[i], ys[i], 0.0, us[i], vs[i], ray, mn, mx, d, colour), 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(origins[i][k], ray.origin[k]) << i;
      EXPECT_EQ(dirs[i][k], ray.direction[k]) << i;
      for (int j = 0; j < 4; ++j) EXPECT_EQ(diffs[4 * i + j][k], d[j][k]) << i;
    }
    EXPECT_EQ(mns[i], mn);
    EXPECT_EQ(mxs[i], mx);
    // The colour weight is the vignetting, the survival scale 1.
    EXPECT_EQ(f0[i], colour.r);
    EXPECT_EQ(f1[i], colour.g);
    EXPECT_EQ(f2[i], colour.b);
    EXPECT_EQ(survival[i], 1.0f);
  }
  EXPECT_LT(f0[0], f0[2]);
}

// Shutters with motion blur on, in frames of the output rate (s is the
// sequence's duration over it; 1 without output options).
TEST(PhysicalCamera, ShutterOfEachCameraType) {
  const struct {
    int type;
    bool output;
    double open, close, bias;
  } cases[] = {
      // Movie 180 degrees at 90: half a frame, from a quarter of one.
      {1, false, 10.0 + 0.25, 10.0 + 0.75, 0.0},
      {1, true, 10.0 + 0.25 / 25.0, 10.0 + 0.75 / 25.0, 0.0},
      // Still, 1/300 s at 25 frames per second: 25/300 frames.
      {0, false, 10.0, 10.0 + 25.0 / 300.0 * (30.0 / 25.0), 0.0},
      {0, true, 10.0, 10.0 + 25.0 / 300.0 / 25.0, 0.0},
      // Video, latency 0.1 s: 0.1 x 25 + 1 frames, ending at the frame time.
      {2, true, 10.0 - 3.5 / 25.0, 10.0, 1.0},
      // Any other type is a still camera.
      {7, true, 10.0, 10.0 + 25.0 / 300.0 / 25.0, 0.0},
  };
  for (const auto &k : cases) {
    CameraCase c(k.output);
    c.p.type = k.type;
    c.p.shutter_angle = 180.0f;
    c.p.shutter_offset = 90.0f;
    c.p.latency = 0.1f;
    if (k.output) static_cast<SequenceDataOutputOptions &>(c.r.front).framesPerSecond = 25.0f;
    c.r.sd->params.moblur.on = 1;
    c.r.sd->params.moblur.duration = 1.0f;
    c.r.sd->params.moblur.bias = 0.5f;
    c.r.fd.t = 10.0;
    c.start();
    // Without output options the still shutter is at 30 frames per second.
    EXPECT_NEAR(c.r.fd.frameStart, k.open, 1e-6) << k.type << " " << k.output;
    EXPECT_NEAR(c.r.fd.frameEnd, k.close, 1e-6) << k.type << " " << k.output;
    EXPECT_EQ(c.r.sd->params.moblur.bias, float(k.bias)) << k.type;
    EXPECT_EQ(c.r.sd->params.moblur.duration, c.camera.interpolateState(0.0).shutterLength) << k.type;
  }
}

// The duration a frame stores is the next frame's s numerator.
TEST(PhysicalCamera, LaterFramesScaleByTheStoredDuration) {
  CameraCase c(true);
  c.p.type = 1;
  c.p.shutter_angle = 180.0f;
  static_cast<SequenceDataOutputOptions &>(c.r.front).framesPerSecond = 25.0f;
  c.r.sd->params.moblur.on = 1;
  c.r.sd->params.moblur.duration = 1.0f;
  c.start();
  EXPECT_NEAR(c.r.fd.frameEnd - c.r.fd.frameStart, 0.5 * (1.0 / 25.0), 1e-7);
  c.r.fd.t = 1.0;
  c.camera.frameBegin(&c.r);
  EXPECT_NEAR(c.r.fd.frameEnd - c.r.fd.frameStart, 0.5 * (0.5 / 25.0), 1e-7);
}

TEST(PhysicalCamera, StatesPerGeometrySample) {
  CameraCase c;
  c.r.sd->params.moblur.on = 1;
  c.r.sd->params.moblur.geom_samples = 3;
  c.start();
  EXPECT_EQ(c.camera.stateCount(), 3);
  // At least one state, whatever the count says.
  c.r.sd->params.moblur.geom_samples = 0;
  c.camera.frameBegin(&c.r);
  EXPECT_EQ(c.camera.stateCount(), 1);
  c.r.sd->params.moblur.on = 0;
  c.r.sd->params.moblur.geom_samples = 5;
  c.camera.frameBegin(&c.r);
  EXPECT_EQ(c.camera.stateCount(), 1);
  const double start = c.r.fd.frameStart, end = c.r.fd.frameEnd;
  c.camera.frameBegin(&c.r);
  EXPECT_EQ(c.r.fd.frameStart, start);
  EXPECT_EQ(c.r.fd.frameEnd, end);
}

TEST(PhysicalCamera, RenderBeginTakesTheMotionBlurSubdivisions) {
  CameraCase c;
  c.r.sd->params.moblur.subdivs = 9;
  c.r.sd->params.moblur.reserved2 = 3;
  c.r.sd->params.dof.subdivs = 1;
  c.start();
  EXPECT_TRUE(c.camera.isRendering());
  EXPECT_EQ(c.r.sd->params.moblur.reserved2, 9);
  EXPECT_EQ(c.r.sd->params.dof.subdivs, 9);
  c.camera.renderEnd(&c.r);
  EXPECT_FALSE(c.camera.isRendering());
  c.camera.setParams(&c.p);
  EXPECT_FALSE(c.camera.isRendering());
}

// Parameters that would divide by zero give finite rays and colours.
TEST(PhysicalCamera, DegenerateParametersStayFinite) {
  const struct {
    const char *what;
    void (*set)(CameraPhysicalParams &);
  } cases[] = {
      {"f-number 0", [](CameraPhysicalParams &p) { p.f_number = 0.0f; }},
      {"shutter speed 0", [](CameraPhysicalParams &p) { p.shutter_speed = 0.0f; }},
      {"white balance channel 0", [](CameraPhysicalParams &p) { p.white_balance = Color(0.0f, 1.0f, 1.0f); }},
      {"white balance 0", [](CameraPhysicalParams &p) { p.white_balance = Color(0.0f); }},
      {"focus at the focal length", [](CameraPhysicalParams &p) { p.target_distance = 40.0f; }},
  };
  for (const auto &k : cases) {
    CameraCase c;
    k.set(c.p);
    c.start();
    const Color m = c.camera.getColorMultiplier();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(m[i])) << k.what;
    CameraRay ray;
    double mn, mx;
    Vector d[4];
    Color colour(1.0f);
    EXPECT_EQ(c.camera.getScreenRay(5.0, 9.0, 0.0, 0.7f, 0.2f, ray, mn, mx, d, colour), 1) << k.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(ray.origin[i]) && std::isfinite(ray.direction[i])) << k.what;
      EXPECT_TRUE(std::isfinite(colour[i])) << k.what;
      for (const Vector &v : d) EXPECT_TRUE(std::isfinite(v[i])) << k.what;
    }
    EXPECT_TRUE(std::isfinite(c.r.fd.fov)) << k.what;
  }
}

// No ray where the focus plane has no point: a focal length below 1e-6, or a
// distortion that folds the plane away.
TEST(PhysicalCamera, NoRayWithoutAFocusPoint) {
  CameraCase c;
  c.p.focal_length = 0.0f;
  c.start();
  CameraRay ray;
  double mn, mx;
  Color colour(0.25f);
  EXPECT_EQ(c.camera.getScreenRay(5.0, 9.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, colour), 0);
  EXPECT_EQ(colour, Color(0.25f));
  c.p.focal_length = 40.0f;
  c.p.distortion = 1000.0f;
  c.camera.frameBegin(&c.r);
  EXPECT_EQ(c.camera.getScreenRay(0.0, 0.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, colour), 0);
  // Near the centre the plane still has its point.
  EXPECT_EQ(c.camera.getScreenRay(32.0, 24.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, colour), 1);
}

} // namespace
