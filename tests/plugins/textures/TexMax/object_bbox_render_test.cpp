// UVWGenObjectBBox through the core: a GeomStaticMesh box placed by a
// turned, scaled and moved node, traced, and mapped at each hit into its own
// box, against the object-space point that the node's inverse gives.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/textures/TexMax/uvwgen_object_bbox.h"
#include "tests/plugins/textures/base/texture_fixtures.h"
#include "tests/support/mesh_render_fixture.h"

namespace {

// The box from (−1, 0, 2) to (3, 2, 4), twelve triangles wound outward.
void objectBoxMesh(std::vector<LUtils::Vector> &verts, std::vector<int> &faces) {
  meshrender::unitCube(verts, faces);
  const LUtils::Vector centre(1.0f, 1.0f, 3.0f), size(4.0f, 2.0f, 2.0f);
  for (LUtils::Vector &v : verts) v = centre + LUtils::mul(v, size);
}

TEST(UVWGenObjectBBoxRender, HitsMapToTheirPlaceInTheMeshBox) {
  using namespace LUtils;
  meshrender::MeshScene s;
  std::vector<Vector> verts;
  std::vector<int> faces;
  objectBoxMesh(verts, faces);
  Plugin *mesh = s.addMesh(verts, faces);
  // Object x turns to world y, object y to world −x, everything scaled 1.5.
  const Transform node(Matrix(Vector(0.0f, 1.5f, 0.0f), Vector(-1.5f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.5f)),
                       Vector(5.0f, -2.0f, 10.0f));
  Transform inverse;
  ASSERT_TRUE(node.invert(inverse));
  s.addNode(mesh, {node});
  ASSERT_EQ(s.begin(), 1);

  LumoSDK::TableOf<LumoTextures::UVWGenObjectBBox> table;
  LumoSDK::UserPluginDesc<LumoTextures::UVWGenObjectBBox> desc{
      "UVWGenObjectBBoxRender", 0x77F1FFF3, &table, {EXT_LUMO_PLUGIN}};
  auto gen = TexFixtures::make<LumoTextures::UVWGenObjectBBox>(desc);
  int hits = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      const Vector origin(1.0f + 0.5f * float(i), -4.5f + 0.8f * float(j), 0.0f);
      const Vector dir = normalize(Vector(0.08f, 0.05f, 1.0f));
      const meshrender::Trace t = s.trace(origin, dir);
      if (!t.hit) continue;
      hits++;
      LumoContext rc;
      rc.renderer = &s.renderer;
      rc.setRay(0, 0, origin, dir, 0, 0.0, 0.0, 1e18, nullptr, 1.0f);
      rc.skipTag = 0;
      ASSERT_TRUE(rc.finishHit(1, &t.record, 0));
      bool valid = false;
      const Transform T = gen->getRawUVWTransform(rc, valid);
      EXPECT_TRUE(valid);
      const Vector obj = inverse.transformPoint(rc.hitPoint);
      const Vector expect((obj.x + 1.0f) / 4.0f, obj.y / 2.0f, (obj.z - 2.0f) / 2.0f);
      for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(T.offs[a], expect[a], 1e-5f) << i << " " << j << " axis " << a;
        EXPECT_GE(T.offs[a], -1e-5f);
        EXPECT_LE(T.offs[a], 1.0f + 1e-5f);
      }
      // The basis is the world-to-object map divided by the box extents.
      EXPECT_NEAR(T.m[1].x, inverse.m[1].x / 4.0f, 1e-6f);
      EXPECT_NEAR(T.m[0].y, inverse.m[0].y / 2.0f, 1e-6f);
      EXPECT_NEAR(T.m[2].z, inverse.m[2].z / 2.0f, 1e-6f);
    }
  EXPECT_GT(hits, 20);
  s.end();
}

} // namespace
