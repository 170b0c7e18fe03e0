// UVWGenProjection: the listed values of each projection, its matrix against
// central differences of its own uvw, the points where a projection has no
// derivative, and the perspective mapping with and without cameras to ask.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lumo/bitmap_buffer_interface.h"
#include "plugins/settings/base/setup_for_projection.h"
#include "tests/plugins/misc/uvwgen_fixtures.h"

namespace {

using namespace uvwgen_fixtures;

// A camera plug-in as the projection asks it: a camera type for the
// sequence and, as a view, a transform and field of view for the frame.
class ProjectionProvider : public PluginBase, public LumoSetupForProjectionInterface {
public:
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_LUMO_SETUP_FOR_PROJECTION) return static_cast<LumoSetupForProjectionInterface *>(this);
    return PluginBase::newInterface(id);
  }
  void setupSequence(LumoSequenceData *record) override {
    if (settings) record->params.camera_type = cameraType;
  }
  void setupFrame(LumoFrameData *record) override {
    frames++;
    if (settings) return;
    record->camToWorld = Transform(1);
    record->fov = fov;
    record->zoomFractor = 1.0f;
    record->focal_dist = 1.0f;
    record->projType = orthographic;
  }
  bool settings = false;
  int cameraType = 0;
  float fov = 1.5707964f;
  int orthographic = 0;
  int frames = 0;
};

class FixtureBitmap : public PluginBase, public BitmapBufferInterface {
public:
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_BITMAP_BUFFER) return static_cast<BitmapBufferInterface *>(this);
    return PluginBase::newInterface(id);
  }
  AColor &getPixelColor(AColor &out, int, int) override { return out; }
  AColor &getBitmapColor(AColor &out, float, float, int) override { return out; }
  AColor &getFilteredBitmapColor(AColor &out, float, float, float, float, int) override { return out; }
  void getBitmapColorBounds(AColor &, AColor &) override {}
  void getBitmapSize(int &width, int &height) override {
    width = 200;
    height = 100;
  }
};

class ProjectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    scene.load("UVWGenProjection");
    plugin = scene.create("UVWGenProjection");
    ASSERT_NE(plugin, nullptr);
    gen = GenScene::gen(plugin);
    ASSERT_NE(gen, nullptr);
  }
  void setInt(const char *name, int v) { ASSERT_EQ(scene.set(plugin, new DefIntParam(name, v)), 1); }
  void setTransform(const char *name, const Transform &t) {
    ASSERT_EQ(scene.set(plugin, new DefTransformParam(name, t)), 1);
  }
  void setPlugin(const char *name, PluginBase *p) { ASSERT_EQ(scene.set(plugin, new DefPluginParam(name, p)), 1); }
  Transform at(const Vector &p, const Vector &normal = Vector(0.0f, 0.0f, 1.0f)) {
    LumoContext rc = scene.context(p);
    rc.normal = normal;
    bool valid = false;
    const Transform t = gen->getUVWTransform(rc, valid);
    EXPECT_TRUE(valid);
    return t;
  }

  GenScene scene;
  Plugin *plugin = nullptr;
  UVWGenInterface *gen = nullptr;
};

void expectVector(const Vector &a, const Vector &b, float tol, int line = __builtin_LINE()) {
  SCOPED_TRACE(line);
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(ProjectionTest, ListedValuesOfTheProjections) {
  scene.start();
  Transform t = at(Vector(1.0f, -1.0f, 0.0f));
  expectVector(t.offs, Vector(1.0f, 0.0f, 0.5f), 1e-6f);
  EXPECT_EQ(t.m, Matrix(1) * 0.5f);
  scene.stop();

  setInt("type", 2);
  scene.start();
  expectVector(at(Vector(0.0f, 0.0f, 1.0f)).offs, Vector(0.5f, 0.5f, 1.0f), 1e-6f);
  EXPECT_NEAR(at(Vector(0.0f, 1.0f, 0.0f)).offs.y, 1.0f, 1e-6f);
  scene.stop();

  setInt("type", 3);
  scene.start();
  EXPECT_NEAR(at(Vector(1.0f, 0.0f, 0.0f)).offs.x, 1.0f, 1e-6f);
  scene.stop();

  // Ties go to z: |x| = |y| > |z| takes the z face, a normal with equal x
  // and y above z the z axis.
  setInt("type", 5);
  scene.start();
  t = at(Vector(2.0f, -2.0f, 1.0f));
  expectVector(t.offs, Vector(0.5f + 2.0f / 2.0f, 0.5f - 2.0f / 2.0f, 3.0f), 1e-6f);
  scene.stop();
  setInt("type", 6);
  scene.start();
  t = at(Vector(0.2f, 0.4f, 0.6f), Vector(0.6f, 0.6f, 0.2f));
  expectVector(t.offs, Vector(0.6f, 0.7f, 0.3f), 1e-6f);
  scene.stop();

  const Transform tex(Matrix(Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 3.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)),
                      Vector(0.1f, 0.2f, 0.3f));
  setTransform("tex_transform", tex);
  for (int type : {0, 7, 9, -3}) {
    SCOPED_TRACE(type);
    setInt("type", type);
    scene.start();
    t = at(Vector(0.3f, 0.4f, 0.5f));
    EXPECT_EQ(t.m, Matrix(0));
    expectVector(t.offs, tex.offs, 0.0f);
    scene.stop();
  }
}

// The matrix is the derivative of the returned uvw by the world point.
TEST_F(ProjectionTest, TheMatrixIsTheJacobianOfTheOffset) {
  const Transform uvw(Matrix(Vector(0.9f, 0.2f, -0.1f), Vector(-0.15f, 1.1f, 0.05f), Vector(0.1f, -0.2f, 0.8f)),
                      Vector(0.05f, -0.1f, 0.2f));
  const Transform tex(Matrix(Vector(1.5f, 0.1f, 0.0f), Vector(0.0f, 0.7f, 0.2f), Vector(0.1f, 0.0f, 1.2f)),
                      Vector(0.3f, 0.0f, -0.2f));
  setTransform("uvw_transform", uvw);
  setTransform("tex_transform", tex);
  std::mt19937 rng(46);
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
  const Vector normal(0.2f, 0.3f, 0.9f);
  for (int type = 1; type <= 6; type++) {
    setInt("type", type);
    scene.start();
    int tested = 0;
    while (tested < 20) {
      const Vector p(coord(rng), coord(rng), coord(rng));
      const Vector q = uvw.transformPoint(p);
      const float r = q.length(), rho = std::sqrt(q.x * q.x + q.z * q.z);
      // Away from the seam (atan2 behind the axis), the poles and the cube's edges.
      if (r < 0.3f || rho < 0.2f || (q.z < 0.0f && std::fabs(q.x) < 0.15f)) continue;
      if (std::sqrt(q.x * q.x + q.y * q.y) < 0.2f) continue;
      const float ax = std::fabs(q.x), ay = std::fabs(q.y), az = std::fabs(q.z);
      const float big = std::fmax(ax, std::fmax(ay, az));
      const float second = ax == big ? std::fmax(ay, az) : (ay == big ? std::fmax(ax, az) : std::fmax(ax, ay));
      if (big - second < 0.05f) continue;
      tested++;
      SCOPED_TRACE(testing::Message() << "type " << type << " at " << p.x << "," << p.y << "," << p.z);
      const Transform t = at(p, normal);
      const float h = 1e-3f;
      for (int axis = 0; axis < 3; axis++) {
        Vector step(0.0f, 0.0f, 0.0f);
        step[axis] = h;
        const Vector d = (at(p + step, normal).offs - at(p - step, normal).offs) / (2.0f * h);
        for (int row = 0; row < 3; row++)
          EXPECT_NEAR(t.m.f[axis][row], d[row], 1e-3f * std::fmax(1.0f, std::fabs(d[row]))) << axis << " " << row;
      }
    }
    scene.stop();
  }
}

TEST_F(ProjectionTest, CentresAndAxesStayFinite) {
  for (int type : {2, 3, 4, 5}) {
    setInt("type", type);
    scene.start();
    for (const Vector &p :
         {Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 2.0f), Vector(0.0f, 0.0f, -2.0f), Vector(0.0f, 1.5f, 0.0f)}) {
      const Transform t = at(p);
      for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(std::isfinite(t.offs[i])) << type;
        for (int j = 0; j < 3; j++) EXPECT_TRUE(std::isfinite(t.m.f[i][j])) << type;
      }
    }
    scene.stop();
  }
}

TEST_F(ProjectionTest, PerspectiveWithoutCamerasMapsTheScreen) {
  setInt("type", 8);
  plugin->setName("proj%n");
  scene.start();
  const std::vector<std::string> warnings = scene.warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "UVWGenProjection proj%n is in perspective mode and is missing or has an incorrect "
                         "camera_settings parameter ! Using screen mapping.\n");
  EXPECT_NE(warnings[1].find("incorrect camera_view parameter"), std::string::npos);
  LumoContext rc = scene.context(Vector(5.0f, 5.0f, 5.0f));
  rc.imageX = 30.0f;
  rc.imageY = 80.0f;
  bool valid = false;
  expectVector(gen->getUVW(rc, valid), Vector(0.3f, 0.2f, 0.0f), 1e-6f);
  // The matrix maps one pixel step in x to 1/W in u, one step down to -1/H in v.
  rc.hitDiff[0] = Vector(0.01f, 0.0f, 0.0f);
  rc.hitDiff[1] = Vector(0.0f, -0.01f, 0.0f);
  rc.rawDirection = Vector(0.0f, 0.0f, -3.0f);
  rc.hitDistance = 4.0;
  const Transform t = gen->getUVWTransform(rc, valid);
  expectVector(t.m * rc.hitDiff[0], Vector(0.01f, 0.0f, 0.0f), 1e-6f);
  expectVector(t.m * rc.hitDiff[1], Vector(0.0f, -0.01f, 0.0f), 1e-6f);
  expectVector(t.m * Vector(0.0f, 0.0f, -1.0f), Vector(0.0f, 0.0f, 4.0f), 1e-5f);
  expectVector(gen->getUVWFootprint(rc, valid), Vector(0.01f, 0.01f, 0.0f), 1e-6f);
  // Differentials without volume give no inverse: the zero matrix.
  rc.hitDiff[1] = rc.hitDiff[0];
  EXPECT_EQ(gen->getUVWTransform(rc, valid).m, Matrix(0));
}

TEST_F(ProjectionTest, FitStretchesAboutTheMiddle) {
  FixtureBitmap bitmap;
  setInt("type", 8);
  setInt("fitfill", 1);
  setPlugin("bitmap", &bitmap);
  scene.start();
  LumoContext rc = scene.context();
  bool valid = false;
  for (const float y : {25.0f, 50.0f, 60.0f}) {
    rc.imageY = y;
    EXPECT_NEAR(gen->getUVW(rc, valid).y, 1.0f - ((y / 100.0f - 0.5f) * 2.0f + 0.5f), 1e-6f) << y;
  }
  scene.stop();
  setInt("fitfill", 2);
  scene.start();
  rc = scene.context();
  rc.imageX = 30.0f;
  EXPECT_NEAR(gen->getUVW(rc, valid).x, (0.3f - 0.5f) * 0.5f + 0.5f, 1e-6f);
}

TEST_F(ProjectionTest, PerspectiveThroughTheCamerasItAsks) {
  ProjectionProvider settings, view;
  settings.settings = true;
  setInt("type", 8);
  setPlugin("camera_settings", &settings);
  setPlugin("camera_view", &view);
  scene.start();
  EXPECT_TRUE(scene.warnings().empty());
  // The pinhole sends (1, 0, -1) to the right edge, half-way down.
  bool valid = false;
  expectVector(gen->getUVW(scene.context(Vector(1.0f, 0.0f, -1.0f)), valid), Vector(1.0f, 0.5f, 0.0f), 1e-5f);
  scene.stop();
  view.orthographic = 1;
  scene.start();
  // The ortho view is 2 tan(pi/4) = 2 units wide.
  expectVector(gen->getUVW(scene.context(Vector(0.5f, 0.5f, -3.0f)), valid), Vector(0.75f, 0.75f, 0.0f), 1e-5f);
  scene.stop();
  // A panoramic camera has no point mapping: every point at the corner.
  view.orthographic = 0;
  settings.cameraType = 1;
  scene.start();
  expectVector(gen->getUVW(scene.context(Vector(0.5f, 0.5f, -3.0f)), valid), Vector(0.0f, 1.0f, 0.0f), 0.0f);
}

// A frame begun again without its end takes the camera as it is then, from
// a sampler of its own (the earlier one is freed, not kept inside it).
TEST_F(ProjectionTest, ASecondFrameBeginReplacesTheSampler) {
  ProjectionProvider settings, view;
  settings.settings = true;
  setInt("type", 8);
  setPlugin("camera_settings", &settings);
  setPlugin("camera_view", &view);
  scene.start();
  LumoPluginInterface *h = GenScene::hooks(plugin);
  bool valid = false;
  const Vector p(0.5f, 0.0f, -1.0f);
  EXPECT_NEAR(gen->getUVW(scene.context(p), valid).x, 0.75f, 1e-5f);
  view.fov = 2.0f * std::atan(0.25f);
  h->frameBegin(&scene.renderer);
  EXPECT_NEAR(gen->getUVW(scene.context(p), valid).x, 1.5f, 1e-5f);
  h->frameBegin(&scene.renderer);
  EXPECT_NEAR(gen->getUVW(scene.context(p), valid).x, 1.5f, 1e-5f);
  EXPECT_EQ(view.frames, 3);
  h->frameEnd(&scene.renderer);
  // Without a sampler the screen position of the sample itself.
  LumoContext rc = scene.context(p);
  rc.imageX = 10.0f;
  EXPECT_NEAR(gen->getUVW(rc, valid).x, 0.1f, 1e-6f);
}

} // namespace
