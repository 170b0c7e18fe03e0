// Camera models and samplers against analytic projections: the pinhole's
// image position, round trips through rays and points, differentials against
// central differences, the panoramic models' fixed directions, the sampler
// table and the clipping ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lumo/lumo_context.h"
#include "plugins/misc/base/camera_samplers.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/recording_progress.h"

namespace {

using namespace LumoMisc;
using LUtils::Transform;

// Half of this angle has the tangent 1, so at depth 1 the image reaches from -1 to 1 and expected
// pixel positions can be worked out by hand.
constexpr float kCamTestHalfPi = 1.5707964f;

// A 100 x 100 frame seen from the origin along -z, right +x, up +y.
struct CameraRig {
  // The renderer's sequence data keeps the address of this rig's own message recorder, so a rig
  // must not be copied or moved once built.
  CameraRig() {
    r.fd.img_width = 100;
    r.fd.img_height = 100;
    r.fd.devAspect = 1.0f;
    r.fd.fov = kCamTestHalfPi;
    r.fd.zoomFractor = 1.0f;
    r.fd.camToWorld = Transform(1);
    r.sd.progress = &progress;
  }
  // Set-up reads the rig's frame and sequence data at this moment, so tests change the fields
  // first and then make a sampler. A null inner camera is passed, and the rig has to outlive the
  // sampler.
  std::unique_ptr<CameraSampler> make(int type, int ortho = 0) {
    std::unique_ptr<CameraSampler> s(createCameraSampler(type, ortho, nullptr));
    s->setupCamera(&r, &r.sd, &r.fd);
    return s;
  }
  LumoTest::FakeRenderer r;
  RecordingProgress progress;
};

void expectNear(const Vector &a, const Vector &b, float tol, int line = __builtin_LINE()) {
  SCOPED_TRACE(line);
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CameraModels, PinholeMapsTheQuarterTurnToTheImageEdge) {
  CameraRig rig;
  auto s = rig.make(8);
  const auto &pin = static_cast<const PinholeCamera &>(s->camera());
  // The width of one pixel at depth 1: 2 * tan(pi/4) / 100 = 0.02.
  EXPECT_NEAR(pin.hscale, 0.02f, 1e-7f);
  float pos[2];
  s->mapScreenPoint(Vector(1.0f, 0.0f, -1.0f), pos);
  // x/depth = 1 is 1/0.02 = 50 pixels right of the centre at 50, which is the edge at 100.
  EXPECT_NEAR(pos[0], 100.0f, 1e-3f);
  EXPECT_NEAR(pos[1], 50.0f, 1e-3f);
  // Behind the camera: the corner; the sampler's own mapping refuses depth 0.
  s->mapScreenPoint(Vector(1.0f, 0.0f, 1.0f), pos);
  EXPECT_EQ(pos[0], 0.0f);
  EXPECT_EQ(pos[1], 0.0f);
  LUtils::LumoContext rc;
  // The point lies in the camera's own plane, at depth 0, where the division by depth has no
  // result. mapToScreen reports this by returning 0, while canMapToScreen speaks for the camera as
  // a whole and stays 1.
  rc.hitPoint = Vector(1.0f, 0.0f, 0.0f);
  float weight = 0.0f;
  EXPECT_EQ(s->canMapToScreen(), 1);
  EXPECT_EQ(s->mapToScreen(rc, pos, weight), 0);
  rc.hitPoint = Vector(0.0f, 0.5f, -1.0f);
  EXPECT_EQ(s->mapToScreen(rc, pos, weight), 1);
  EXPECT_EQ(weight, 1.0f);
  // Image y grows downward: half a unit up at depth 1 is 0.5/0.02 = 25 pixels above the middle
  // row.
  EXPECT_NEAR(pos[1], 25.0f, 1e-3f);
  EXPECT_TRUE(rig.progress.messages.empty());
}

TEST(CameraModels, RaysMapBackToTheirPixelForPinholeAndOrtho) {
  for (int ortho : {0, 1}) {
    CameraRig rig;
    // A turned and shifted camera, with an aspect other than 1 and a width other than the height,
    // so that swapped axes, a dropped offset or mixed-up scales would show in the round trip.
    rig.r.fd.camToWorld =
        Transform(LUtils::Matrix(Vector(0.0f, 0.0f, -1.0f), Vector(0.0f, 1.0f, 0.0f), Vector(1.0f, 0.0f, 0.0f)),
                  Vector(2.0f, -1.0f, 3.0f));
    rig.r.fd.devAspect = 1.25f;
    rig.r.fd.img_width = 160;
    auto s = rig.make(8, ortho);
    for (const double px : {3.5, 80.0, 151.25})
      for (const double py : {7.0, 50.5, 93.0}) {
        CameraRay ray;
        double mn, mx;
        Color c(1.0f);
        ASSERT_EQ(s->getScreenRay(px, py, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, c), 1);
        float pos[2];
        // A point along the ray belongs to the same pixel whatever its distance; 7 is an arbitrary
        // one. In the ortho case the pixel is carried by the ray's origin, in the pinhole case by
        // its direction.
        s->mapScreenPoint(ray.origin + ray.direction * 7.0f, pos);
        EXPECT_NEAR(pos[0], px, 1e-3) << ortho;
        EXPECT_NEAR(pos[1], py, 1e-3) << ortho;
      }
  }
}

// Each model's differentials against central differences of its own rays.
TEST(CameraModels, DifferentialsAreTheDerivativesOfTheRays) {
  struct Case {
    int type, ortho;
    double x, y;
  };
  // The ortho flag overrides the type in the second row. The box, type 4, is tried on five of its
  // faces: cells are 33.3 wide and 25 high, so (10, 40.2) is the left cell of the second row and
  // (45.3, 90) the middle cell of the fourth. The positions keep more than h away from cell edges,
  // as a difference taken across an edge would mix two faces.
  const Case cases[] = {{8, 0, 31.3, 62.7}, {0, 1, 31.3, 62.7}, {1, 0, 31.3, 62.7}, {6, 0, 31.3, 62.7},
                        {2, 0, 31.3, 62.7}, {3, 0, 31.3, 62.7}, {4, 0, 45.3, 40.2}, {4, 0, 10.0, 40.2},
                        {4, 0, 45.3, 12.0}, {4, 0, 45.3, 90.0}, {4, 0, 45.3, 60.0}, {5, 0, 47.3, 51.7}};
  // In pixels. It is small enough for the curved models and large enough to stay above float
  // rounding at the tolerance used.
  const double h = 0.01;
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type << " ortho " << k.ortho << " at " << k.x << "," << k.y);
    CameraRig rig;
    rig.r.fd.fov = 1.2f;
    rig.r.fd.dist = 3.0f;
    // Auto fit is switched off so that the distance given above is taken as it stands.
    rig.r.fd.auto_fit = 0;
    rig.r.fd.height = 40.0f;
    auto s = rig.make(k.type, k.ortho);
    const Camera &cam = s->camera();
    Vector d[4];
    CameraRay ray, px0, px1, py0, py1;
    // The lens sample (0.3, 0.6) is the same for all five rays, so that they differ by the pixel
    // position alone.
    ASSERT_TRUE(cam.getScreenRay(k.x, k.y, 0.3f, 0.6f, ray, d));
    ASSERT_TRUE(cam.getScreenRay(k.x - h, k.y, 0.3f, 0.6f, px0, nullptr));
    ASSERT_TRUE(cam.getScreenRay(k.x + h, k.y, 0.3f, 0.6f, px1, nullptr));
    ASSERT_TRUE(cam.getScreenRay(k.x, k.y - h, 0.3f, 0.6f, py0, nullptr));
    ASSERT_TRUE(cam.getScreenRay(k.x, k.y + h, 0.3f, 0.6f, py1, nullptr));
    EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-6f);
    // The two outer rays are 2h = 0.02 pixels apart; dividing by that gives the change per pixel.
    // Entries 0 and 1 of d are the origin's change in x and y, 2 and 3 the direction's.
    const float s2 = float(2.0 * h);
    expectNear(d[0], (px1.origin - px0.origin) / s2, 1e-3f);
    expectNear(d[1], (py1.origin - py0.origin) / s2, 1e-3f);
    expectNear(d[2], (px1.direction - px0.direction) / s2, 1e-3f);
    expectNear(d[3], (py1.direction - py0.direction) / s2, 1e-3f);
  }
}

TEST(CameraModels, PanoramicModelsAtKnownPositions) {
  CameraRig rig;
  CameraRay ray;
  double mn, mx;
  Color c(1.0f);
  // The sphere's centre looks along the view; a tall field folds back.
  auto sphere = rig.make(1);
  ASSERT_EQ(sphere->getScreenRay(50.0, 50.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  expectNear(ray.direction, Vector(0.0f, 0.0f, -1.0f), 1e-6f);
  // The box's front cell centre looks along the view; a corner cell has no ray.
  auto box = rig.make(4);
  // The cross is three cells wide and four high. The front cell is the middle one of the second
  // row, x from 33.3 to 66.7 and y from 25 to 50, with its centre at (50, 37.5).
  ASSERT_EQ(box->getScreenRay(50.0, 37.5, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  expectNear(ray.direction, Vector(0.0f, 0.0f, -1.0f), 1e-6f);
  // The centre of the top left cell, which the cross leaves empty; the return value 0 is how a
  // caller learns that there is no ray.
  EXPECT_EQ(box->getScreenRay(100.0 / 6.0, 12.5, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 0);
  // A true mirror sends the centre pixel straight back toward the scene.
  rig.r.fd.curve = 1.0f;
  auto fish = rig.make(5);
  ASSERT_EQ(fish->getScreenRay(50.0, 50.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  expectNear(ray.direction, Vector(0.0f, 0.0f, -1.0f), 1e-6f);
  rig.r.fd.auto_fit = 0;
  rig.r.fd.dist = 4.0f;
  // With auto fit off and a set distance, the centre pixel still looks straight ahead: the
  // distance does not alter the direction on the axis.
  ASSERT_EQ(rig.make(5)->getScreenRay(50.0, 50.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  expectNear(ray.direction, Vector(0.0f, 0.0f, -1.0f), 1e-6f);
  // The cylinder's left edge is a quarter turn at a horizontal field of pi.
  rig.r.fd.fov = 3.1415927f;
  rig.r.fd.img_height = 64;
  auto cyl = rig.make(2);
  ASSERT_EQ(cyl->getScreenRay(0.0, 32.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  // x = 0 is half the field, pi/2, to the left of the view along -z, which is -x. Row 32 is the
  // middle of the 64 rows, so the ray has no height.
  expectNear(ray.direction, Vector(-1.0f, 0.0f, 0.0f), 1e-6f);
}

TEST(CameraModels, TheBoxMarginIsTheFilterRadiusRoundedUp) {
  struct Filter : LUtils::ImageFilter {
    float getWeight(double, double) override { return 1.0f; }
  } filter;
  filter.radius = 1.5f;
  CameraRig rig;
  rig.r.sd.imageFilter = &filter;
  // The filter is attached already, but without filter_on it adds no margin.
  EXPECT_EQ(static_cast<const BoxCamera &>(rig.make(4)->camera()).margin, 0.0f);
  rig.r.sd.params.image_sampler.filter_on = 1;
  auto box = rig.make(4);
  // A radius of 1.5 is rounded up to 2 whole pixels.
  EXPECT_EQ(static_cast<const BoxCamera &>(box->camera()).margin, 2.0f);
  // Two pixels above the middle row the left face still answers.
  CameraRay ray;
  double mn, mx;
  Color c(1.0f);
  // The left face's row starts at y = 25, and the margin of 2 carries it up to 23: 24 gets a ray,
  // 22 does not.
  EXPECT_EQ(box->getScreenRay(10.0, 24.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  EXPECT_EQ(box->getScreenRay(10.0, 22.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 0);
}

TEST(CameraModels, TheSamplerTableAndItsInnerCamera) {
  LumoTest::RaylessCamera inner;
  struct Case {
    int type, ortho;
    const char *kind;
    bool keepsInner;
  };
  // The ortho flag wins over the type, as type 5 with the flag shows. Types 0, 9 and -1 fall back
  // to a pinhole that drops the inner camera, while type 8 is a pinhole that keeps it.
  const Case cases[] = {{5, 1, "ortho", true},          {0, 0, "pinhole", false}, {9, 0, "pinhole", false},
                        {-1, 0, "pinhole", false},      {1, 0, "sphere", true},   {2, 0, "cylinder", true},
                        {3, 0, "cylinder-ortho", true}, {4, 0, "box", true},      {5, 0, "fish", true},
                        {6, 0, "warped", true},         {7, 0, "ortho", true},    {8, 0, "pinhole", true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.type << " " << k.ortho);
    std::unique_ptr<CameraSampler> s(createCameraSampler(k.type, k.ortho, &inner));
    ASSERT_NE(s, nullptr);
    // The first match wins, and a cast to a base class also succeeds for a derived object, so a
    // derived class must be asked for before its base.
    const std::string kind = dynamic_cast<OrthoCameraSampler *>(s.get())              ? "ortho"
                             : dynamic_cast<PinholeCameraSampler *>(s.get())          ? "pinhole"
                             : dynamic_cast<CylindricalOrthoCameraSampler *>(s.get()) ? "cylinder-ortho"
                             : dynamic_cast<CylindricalCameraSampler *>(s.get())      ? "cylinder"
                             : dynamic_cast<SphericalCameraSampler *>(s.get())        ? "sphere"
                             : dynamic_cast<WarpedSphericalCameraSampler *>(s.get())  ? "warped"
                             : dynamic_cast<BoxCameraSampler *>(s.get())              ? "box"
                             : dynamic_cast<FishEyeCameraSampler *>(s.get())          ? "fish"
                                                                                      : "?";
    EXPECT_EQ(kind, k.kind);
    EXPECT_EQ(s->innerCamera(), k.keepsInner ? &inner : nullptr);
  }
  // The inner camera's multiplier, and the inner camera cannot change the field of view.
  inner.multiplier = Color(0.5f, 0.25f, 1.0f);
  CameraRig rig;
  // An inner camera that tries to write its own field of view into the frame data when the frame
  // begins.
  struct FovCamera : LumoTest::RaylessCamera {
    void frameBegin(LUtils::LumoRenderer *r) override { r->getFrameData()->fov = 0.1f; }
  } fovCamera;
  std::unique_ptr<CameraSampler> s(createCameraSampler(8, 0, &fovCamera));
  s->frameBegin(&rig.r);
  // The frame's own field of view stands after the inner camera has run, and the projection was
  // built from it: a field of 0.1 would give a pixel width of about 0.001 instead of 0.02.
  EXPECT_EQ(rig.r.fd.fov, kCamTestHalfPi);
  EXPECT_NEAR(static_cast<const PinholeCamera &>(s->camera()).hscale, 0.02f, 1e-7f);
  std::unique_ptr<CameraSampler> withInner(createCameraSampler(1, 0, &inner));
  // The multiplier comes from the inner camera if there is one and is 1 otherwise.
  EXPECT_EQ(withInner->getColorMultiplier().g, 0.25f);
  EXPECT_EQ(rig.make(1)->getColorMultiplier().g, 1.0f);
}

TEST(CameraModels, ClippingRanges) {
  CameraRig rig;
  rig.r.fd.clippingPlanes = 1;
  rig.r.fd.clipNear = 2.0f;
  rig.r.fd.clipFar = 10.0f;
  CameraRay ray;
  double mn, mx;
  Color c(1.0f);
  auto pin = rig.make(8);
  ASSERT_EQ(pin->getScreenRay(50.0, 50.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  // The centre ray runs along the view, so its distances to the planes equal their depths. A
  // slanted ray would travel further to reach the same plane.
  EXPECT_NEAR(mn, 2.0, 1e-6);
  EXPECT_NEAR(mx, 10.0, 1e-6);
  // A ray along the image plane (the left face's middle column, one cell
  // per pixel) reaches neither plane.
  rig.r.fd.img_width = 3;
  rig.r.fd.img_height = 4;
  auto side = rig.make(4);
  ASSERT_EQ(side->getScreenRay(0.5, 1.25, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  // The case needs an exact zero: with no component along the view, a division by it would have no
  // finite result. The assertion makes sure that this position really gives such a ray.
  ASSERT_EQ(LUtils::dotf(ray.direction, Vector(0.0f, 0.0f, -1.0f)), 0.0f);
  // The limits fall back to the open range from 0 to 1e18, the same as with clipping switched off
  // below.
  EXPECT_EQ(mn, 0.0);
  EXPECT_EQ(mx, 1e18);
  rig.r.fd.clippingPlanes = 0;
  rig.r.fd.img_width = rig.r.fd.img_height = 100;
  ASSERT_EQ(rig.make(8)->getScreenRay(10.0, 10.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  EXPECT_EQ(mn, 0.0);
  EXPECT_EQ(mx, 1e18);
}

TEST(CameraModels, PacketsProcessEverySampleAndSetTheFactors) {
  CameraRig rig;
  auto box = rig.make(4);
  // The first and third samples lie on the front face; the second is the centre of the empty top
  // left cell.
  const double xs[3] = {50.0, 100.0 / 6.0, 45.0}, ys[3] = {37.5, 12.5, 40.0};
  const float lu[3] = {0.0f, 0.0f, 0.0f}, lv[3] = {0.0f, 0.0f, 0.0f};
  // Four differentials for each sample, hence 12 for three.
  Vector origins[3], dirs[3], diffs[12];
  // The limits start at -1 and the factors at 0, values the packet call must replace, so an entry
  // it skipped would show.
  double mins[3] = {-1.0, -1.0, -1.0}, maxs[3] = {-1.0, -1.0, -1.0};
  float f0[3] = {0, 0, 0}, f1[3] = {0, 0, 0}, f2[3] = {0, 0, 0};
  CameraRayPacket packet;
  packet.count = 3;
  packet.origins = origins;
  packet.directions = dirs;
  packet.differentials = diffs;
  packet.minDistances = mins;
  packet.maxDistances = maxs;
  packet.factors[0] = f0;
  packet.factors[1] = f1;
  packet.factors[2] = f2;
  // Not a unit vector, so that length 1 after the call proves this entry was written.
  dirs[2] = Vector(9.0f, 9.0f, 9.0f);
  // The corner sample has no ray; the one after it is filled all the same.
  EXPECT_FALSE(box->camera().getScreenRays(packet, xs, ys, lu, lv, true));
  EXPECT_EQ(packet.marker, 1);
  EXPECT_NEAR(dirs[2].length(), 1.0f, 1e-6f);
  // The sampler passes the failure on: one sample without a ray makes the whole packet return 0,
  // although the others are filled.
  EXPECT_EQ(box->getScreenRays(packet, xs, ys, lu, lv, 1), 0);
  // All three positions lie inside the front cell, so the packet as a whole succeeds.
  const double xs2[3] = {50.0, 45.0, 55.0}, ys2[3] = {37.5, 40.0, 30.0};
  ASSERT_EQ(box->getScreenRays(packet, xs2, ys2, lu, lv, 1), 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(f0[i], 1.0f);
    EXPECT_EQ(f1[i], 1.0f);
    EXPECT_EQ(f2[i], 1.0f);
    EXPECT_EQ(mins[i], 0.0);
    EXPECT_EQ(maxs[i], 1e18);
  }
  expectNear(dirs[0], Vector(0.0f, 0.0f, -1.0f), 1e-6f);
  CameraRayPacket empty;
  // A packet with no samples has nothing that could fail and counts as a success.
  EXPECT_EQ(box->getScreenRays(empty, xs, ys, lu, lv, 0), 1);
}

TEST(CameraModels, DegenerateSetUpsStayFinite) {
  // A view along up still gets an orthonormal frame.
  PinholeCamera cam;
  // View and up are parallel, so their cross product is zero and cannot serve as the right axis;
  // another one has to be chosen. The checks ask for unit length and right angles, not for a
  // particular axis.
  cam.setLookAt(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 5.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f));
  EXPECT_NEAR(cam.right.length(), 1.0f, 1e-6f);
  EXPECT_NEAR(cam.up.length(), 1.0f, 1e-6f);
  EXPECT_NEAR(LUtils::dotf(cam.right, cam.view), 0.0f, 1e-6f);
  EXPECT_NEAR(LUtils::dotf(cam.up, cam.view), 0.0f, 1e-6f);
  // The ordinary case next to it: looking along -z with +y up must give +x as right.
  cam.setLookAt(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, -1.0f), Vector(0.0f, 1.0f, 0.0f));
  expectNear(cam.right, Vector(1.0f, 0.0f, 0.0f), 1e-6f);
  expectNear(cam.up, Vector(0.0f, 1.0f, 0.0f), 1e-6f);
  // No image size and no aspect: every model still gives finite rays.
  for (int type = 1; type <= 8; type++) {
    SCOPED_TRACE(type);
    CameraRig rig;
    // Zero sizes and a zero aspect would end up as divisors in the pixel scales, and an infinity
    // or NaN there would spread into the rays.
    rig.r.fd.img_width = 0;
    rig.r.fd.img_height = 0;
    rig.r.fd.devAspect = 0.0f;
    auto s = rig.make(type);
    CameraRay ray;
    double mn, mx;
    Color c(1.0f);
    // Having no ray is an allowed answer here; the finite check applies to rays that are returned.
    if (!s->getScreenRay(0.5, 0.5, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c)) continue;
    EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z));
    EXPECT_TRUE(std::isfinite(ray.origin.x) && std::isfinite(ray.origin.y) && std::isfinite(ray.origin.z));
  }
}

TEST(CameraModels, ATinyFieldOfViewIsReported) {
  CameraRig rig;
  rig.r.fd.fov = 0.005f;
  // The sampler is thrown away at once, as the message comes from the set-up inside make().
  rig.make(8);
  ASSERT_EQ(rig.progress.messages.size(), 1u);
  EXPECT_EQ(rig.progress.messages[0].first, 1);
  EXPECT_EQ(rig.progress.messages[0].level, 10000);
  EXPECT_EQ(rig.progress.messages[0].text, "Camera FOV is too small, possible round-off errors.\n");
}

TEST(CameraModels, OrthoOriginsOutsideTheScene) {
  CameraRig rig;
  // The box lies wholly in front of the camera, from 6 to 10 units along the view, so the camera
  // at the origin is outside it.
  rig.r.sd.sceneBoundsMin = Vector(-1.0f, -2.0f, -10.0f);
  rig.r.sd.sceneBoundsMax = Vector(1.0f, 2.0f, -6.0f);
  rig.r.fd.focal_dist = 1.0f;
  auto s = rig.make(7);
  CameraRay ray;
  double mn, mx;
  Color c(1.0f);
  ASSERT_EQ(s->getScreenRay(50.0, 50.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  // Without the adjustment the centre ray starts at the camera itself.
  expectNear(ray.origin, Vector(0.0f, 0.0f, 0.0f), 1e-6f);
  // Changed after the set-up, without a new sampler: the flag is read from the frame data when a
  // ray is made, so the next ray already follows it.
  rig.r.fd.orthoAdjustToScene = 1;
  ASSERT_EQ(s->getScreenRay(50.0, 50.0, 0.0, 0.0f, 0.0f, ray, mn, mx, nullptr, c), 1);
  // The box grown to the camera is 2 x 4 x 10: back along +z by its diagonal.
  expectNear(ray.origin, Vector(0.0f, 0.0f, std::sqrt(120.0f)), 1e-4f);
}

} // namespace
