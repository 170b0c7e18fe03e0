// GeomMeshTest's sphere generator in process (sizes, boxes, use counts) and
// the plug-in through the core: a single sphere's silhouette against the
// analytic disc, degenerate parameters and a render begun twice.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/geometry/GeomMeshTest/mesh_test.h"
#include "tests/support/mesh_render_fixture.h"
#include "utils/params/def_params.h"

using namespace meshrender;

namespace {

// A render scene with the sphere plug-in loaded from the build tree and one geometry of it.
// Parameters that a test doesn't set are left to the plug-in.
struct MeshTestScene : MeshScene {
  PluginLibDesc *lib = nullptr;
  Plugin *geom = nullptr;

  MeshTestScene() {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomMeshTest.so";
    lib = manager->loadLibrary(path.c_str(), &host, nullptr);
    EXPECT_NE(lib, nullptr) << path;
    geom = manager->newPlugin("GeomMeshTest", nullptr, 0);
    EXPECT_NE(geom, nullptr);
  }
  LumoPluginInterface *lumo() { return static_cast<LumoPluginInterface *>(geom->newInterface(EXT_LUMO_PLUGIN)); }
  // Hands the plug-in a raw pointer and then keeps the parameter in the scene, so it lives as long
  // as the scene does. Setting a name again adds another parameter object; the earlier one is not
  // removed.
  void setInt(const char *name, int v) {
    auto p = std::make_unique<DefIntParam>(name, v);
    lumo()->setParameter(p.get());
    owned.push_back(std::move(p));
  }
  void setFloat(const char *name, float v) {
    auto p = std::make_unique<DefRealParam>(name, v);
    lumo()->setParameter(p.get());
    owned.push_back(std::move(p));
  }
};

} // namespace

TEST(MeshTestGenerator, FirstStateOfSphereZeroIsTheIncrement) {
  // 0 * multiplier + 11, stirred by sin(0) = 0.
  SphereRandom r(0);
  r.next();
  EXPECT_EQ(r.state, 11u);
  SphereRandom again(0);
  again.next();
  // Compares the second draw of both generators: equal seeds must give equal sequences, not just
  // an equal first state.
  EXPECT_EQ(again.next(), (r.next()));
}

TEST(MeshTestGenerator, DefaultSpheresHaveTheirSizesAndStayInTheirBoxes) {
  MeshTest mesh;
  ASSERT_TRUE(mesh.setup(100, 3.0f, 10, 30.0f));
  ASSERT_EQ(mesh.getNumVoxels(), 100);
  for (int i = 0; i < 100; i++) {
    SCOPED_TRACE(i);
    const TestSphere s = testSphereOf(i, 3.0f, 30.0f);
    // The radius lies between half the size and the full size, here 1.5 to 3.
    EXPECT_GE(s.radius, 1.5f);
    EXPECT_LE(s.radius, 3.0f);
    // Half the fill size of 30 limits the distance from the origin, so the centres fill a ball and
    // not the corners of a box.
    EXPECT_LE(s.centre.length(), 15.0f + 1e-4f);
    // The box is asked for twice, as it has to come out the same each time; the two are compared
    // further down.
    const MeshBox a = mesh.getVoxelBBox(i), b = mesh.getVoxelBBox(i);
    uint64_t bytes = 0;
    MeshVoxel *v = mesh.getVoxel(i, &bytes);
    ASSERT_NE(v, nullptr);
    EXPECT_GT(bytes, 0u);
    uint32_t nv = 0, nf = 0, nn = 0, nnf = 0;
    const auto *p = static_cast<const float *>(v->channelData(MESH_CHANNEL_ID_VERTICES, 12, &nv));
    v->channelData(MESH_CHANNEL_ID_FACES, 12, &nf);
    v->channelData(MESH_CHANNEL_ID_NORMALS, 12, &nn);
    v->channelData(MESH_CHANNEL_ID_NORMAL_FACES, 12, &nnf);
    // Ten segments give a grid of 11 by 11 points, 121 vertices, and two triangles in each of its
    // 10 by 10 cells, 200 faces. The normals have the same counts.
    EXPECT_EQ(nv, 121u);
    EXPECT_EQ(nf, 200u);
    EXPECT_EQ(nn, 121u);
    EXPECT_EQ(nnf, 200u);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(a.pmin[k], b.pmin[k]);
      EXPECT_EQ(a.pmax[k], b.pmax[k]);
    }
    // An allowance of 0.0002 for rounding, as vertices and box needn't be computed along the same
    // path.
    const float slack = 1e-5f * 20.0f;
    for (uint32_t j = 0; j < nv; j++)
      for (int k = 0; k < 3; k++) {
        EXPECT_GE(p[3 * j + k], a.pmin[k] - slack);
        EXPECT_LE(p[3 * j + k], a.pmax[k] + slack);
      }
    // A second use shares the record and loads nothing; the last release frees it.
    uint64_t again = 1;
    EXPECT_EQ(mesh.getVoxel(i, &again), v);
    EXPECT_EQ(again, 0u);
    uint64_t freed = 1;
    mesh.releaseVoxel(v, &freed);
    EXPECT_EQ(freed, 0u);
    EXPECT_GT(v->numChannels, 0);
    mesh.releaseVoxel(v, &freed);
    EXPECT_EQ(freed, bytes);
    // The record is still read after its last release: the channels are gone, but the voxel itself
    // stays with the mesh.
    EXPECT_EQ(v->numChannels, 0);
  }
  EXPECT_EQ(mesh.getVoxel(100, nullptr), nullptr);
  EXPECT_EQ(mesh.getVoxel(-1, nullptr), nullptr);
}

TEST(MeshTestRender, SingleSphereMaskMatchesTheAnalyticDisc) {
  MeshTestScene s;
  s.setInt("num_spheres", 1);
  s.setInt("sphere_segments", 40);
  const TestSphere sphere = testSphereOf(0, 3.0f, 30.0f);
  const Vector at(0.0f, 0.0f, -20.0f);
  // Cancels the sphere's own generated centre, so that it ends up exactly at the point the rays
  // are laid out around.
  s.addNode(s.geom, {Transform(Matrix(1), at - sphere.centre)});
  ASSERT_EQ(s.begin(), 1);
  // With 40 segments the polygon lies between r cos(pi / 40) and r.
  const float r = sphere.radius, inner = r * std::cos(3.14159265f / 40.0f) * 0.999f;
  int inside = 0, outside = 0;
  for (int i = -15; i <= 15; i++)
    for (int j = -15; j <= 15; j++) {
      // Parallel rays 0.25 apart that reach 3.75 to each side, beyond the largest radius of 3, so
      // some are sure to pass outside.
      const Vector o(at.x + 0.25f * float(i), at.y + 0.25f * float(j), 0.0f);
      const float d = std::sqrt((o.x - at.x) * (o.x - at.x) + (o.y - at.y) * (o.y - at.y));
      const int hit = s.trace(o, Vector(0, 0, -1)).hit;
      if (d < inner) {
        EXPECT_EQ(hit, 1) << i << " " << j;
        inside++;
      } else if (d > r * 1.001f) {
        EXPECT_EQ(hit, 0) << i << " " << j;
        outside++;
      }
    }
  // Both counts have to be large, or a sphere that is missing or covers the whole grid could go
  // unnoticed.
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 100);
  s.end();
}

TEST(MeshTestRender, DegenerateParametersRenderNothingWithOneWarningEach) {
  struct Case {
    const char *name;
    int value;
    const char *warning;
  };
  const Case cases[] = {
      {"sphere_segments", 0, "parameter sphere_segments: 0 is below its smallest value, 1; 1 is used"},
      {"sphere_segments", -3, "parameter sphere_segments: -3 is below its smallest value, 1; 1 is used"},
      {"num_spheres", -1, "parameter num_spheres: -1 is below its smallest value, 0; 0 is used"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.warning);
    MeshTestScene s;
    s.setInt("num_spheres", 3);
    // Set after the count of 3, so that in the num_spheres case the -1 is the value that counts.
    s.setInt(c.name, c.value);
    s.addNode(s.geom, {Transform(Matrix(1), Vector(0, 0, -60))});
    ASSERT_EQ(s.begin(), 1);
    // The hits aren't looked at: the rays only have to get through with the replaced value in use.
    for (int i = -5; i <= 5; i++) (void)s.trace(Vector(float(i), 0, 0), Vector(0, 0, -1));
    s.end();
    int found = 0;
    for (const std::string &w : s.warnings()) found += w.find(c.warning) != std::string::npos;
    // Several rays are traced, yet the warning must appear once for the render and not once for
    // each ray.
    EXPECT_EQ(found, 1);
  }
}

TEST(MeshTestRender, RenderBegunTwiceKeepsOneGenerator) {
  MeshTestScene s;
  // Under the leak checker a generator left behind fails the run.
  s.lumo()->renderBegin(nullptr);
  s.lumo()->renderBegin(nullptr);
  s.lumo()->frameBegin(nullptr);
  // Two ends answer the two begins. The second finds the generator already released and must not
  // release it again.
  s.lumo()->renderEnd(nullptr);
  s.lumo()->renderEnd(nullptr);
}
