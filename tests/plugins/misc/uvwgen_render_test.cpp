// The planar-world and mapping-channel generators on hits the core's ray
// server finds: a GeomStaticMesh square with a uvw channel, placed by a Node
// with a rotating, scaling and moving transform.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/geometry/base/mesh_param_fixtures.h"
#include "tests/plugins/misc/Node/node_fixtures.h"
#include "tests/plugins/misc/uvwgen_fixtures.h"

namespace {

using namespace uvwgen_fixtures;

TEST(UVWGenRender, GeneratorsOnCoreHitsUnderANode) {
  GenScene scene;
  scene.load("Node");
  scene.load("UVWGenPlanarWorld");
  scene.load("uvwgenchannel");
  const std::vector<Vector> corners = {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)};
  const std::vector<int> faces = {0, 1, 2, 0, 2, 3};
  // Not an affine function of the point: each triangle blends its own corners.
  const std::vector<Vector> uvw = {Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 0.0f, 0.2f), Vector(0.9f, 1.2f, 0.5f),
                                   Vector(0.0f, 1.0f, 0.0f)};
  Plugin *mesh = scene.addMesh(corners, faces);
  using Channel = meshparams::ChannelsParam::Channel;
  ASSERT_EQ(scene.set(mesh, new meshparams::ChannelsParam({Channel{1, uvw, faces}})), 1);
  node_fixtures::FixtureMaterial material;
  Plugin *node = scene.create("Node");
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const Transform place(
      Matrix(Vector(2.0f * c, 2.0f * s, 0.0f), Vector(-2.0f * s, 2.0f * c, 0.0f), Vector(0.0f, 0.0f, 2.0f)),
      Vector(0.5f, -0.3f, -5.0f));
  ASSERT_EQ(scene.set(node, new DefPluginParam("geometry", mesh)), 1);
  ASSERT_EQ(scene.set(node, new DefPluginParam("material", &material)), 1);
  ASSERT_EQ(scene.set(node, new DefTransformParam("transform", place)), 1);
  Plugin *world = scene.create("UVWGenPlanarWorld");
  Plugin *channel = scene.create("UVWGenChannel");
  scene.start();
  for (const Vector local : {Vector(0.3f, -0.6f, 0.0f), Vector(-0.7f, 0.2f, 0.0f), Vector(0.55f, 0.45f, 0.0f)}) {
    SCOPED_TRACE(testing::Message() << local.x << "," << local.y);
    const Vector target = place.transformPoint(local);
    meshrender::Trace t = scene.trace(Vector(0.0f, 0.0f, 0.0f), normalize(target));
    ASSERT_EQ(t.hit, 1);
    scene.stamp(t.rc);
    bool valid = false;
    const Vector p = GenScene::gen(world)->getUVW(t.rc, valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(p.x, target.x, 1e-5f);
    EXPECT_NEAR(p.y, target.y, 1e-5f);
    EXPECT_NEAR(p.z, target.z, 1e-5f);
    // The barycentric blend over the triangle the point lies in.
    const bool lower = local.x - local.y >= 0.0f; // face (0, 1, 2) below the diagonal
    Vector want;
    if (lower) {
      const float b1 = (local.x - local.y) * 0.5f, b2 = (local.y + 1.0f) * 0.5f, b0 = 1.0f - b1 - b2;
      want = uvw[0] * b0 + uvw[1] * b1 + uvw[2] * b2;
    } else {
      const float b2 = (local.x + 1.0f) * 0.5f, b3 = (local.y - local.x) * 0.5f, b0 = 1.0f - b2 - b3;
      want = uvw[0] * b0 + uvw[2] * b2 + uvw[3] * b3;
    }
    const Vector q = GenScene::gen(channel)->getUVW(t.rc, valid);
    EXPECT_NEAR(q.x, want.x, 1e-5f);
    EXPECT_NEAR(q.y, want.y, 1e-5f);
    EXPECT_NEAR(q.z, want.z, 1e-5f);
  }
}

} // namespace
