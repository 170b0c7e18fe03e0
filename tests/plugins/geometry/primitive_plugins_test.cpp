// GeomPlane and GeomSphere through the front end's scene access: the mesh
// they hand to a GeomStaticMesh, its reuse across renders, the warnings, the
// interfaces they keep, invertMapping on the plane and the rendered sphere.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/lumo_vfb.h"
#include "plugins/geometry/base/base_mesh_instance.h"
#include "plugins/geometry/base/mesh_info.h"
#include "tests/support/mesh_render_fixture.h"
#include "utils/params/def_params.h"
#include "utils/threads/thread_manager.h"

using namespace meshrender;

namespace {

// Callers dereference the result directly, so this is for plug-ins that offer EXT_LUMO_PLUGIN.
LumoPluginInterface *lumoOf(PluginBase *p) {
  return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
}

// The parameter list keeps the object, so the scene owns it.
void setParam(MeshScene &s, PluginBase *p, std::unique_ptr<LumoPluginParameter> param) {
  // On failure ASSERT leaves only this helper, not the calling test, and the parameter is freed on
  // return.
  ASSERT_EQ(lumoOf(p)->setParameter(param.get()), 1);
  // Ownership moves after the raw pointer has been handed over; the object itself stays at the
  // same address.
  s.owned.push_back(std::move(param));
}
void setInt(MeshScene &s, PluginBase *p, const char *name, int v) {
  setParam(s, p, std::make_unique<DefIntParam>(name, v));
}

// The mesh's map channel 1 as (uvw list, face list).
struct Channel {
  // The defaults are what remains when there is no channel to read. `count` is the number of
  // channels, while the other members describe the first one.
  int count = 0, idx = -1;
  std::vector<Vector> uvw;
  std::vector<int> faces;
};

// Walks the nested lists of the first channel: item 0 is the channel index, list 1 the mapping
// vertices and list 2 the face indices. getCount and the getters refer to the list opened last, so
// the order of opening matters, and each openList has its closeList in reverse order.
Channel readChannel(LumoPluginParameter *p) {
  Channel c;
  c.count = p->getCount(0.0);
  // Returns before any list is opened, so nothing needs closing.
  if (c.count < 1) return c;
  p->openList(0);
  c.idx = p->getInt(0, 0.0);
  p->openList(1);
  for (int i = 0, n = p->getCount(0.0); i < n; i++) c.uvw.push_back(p->getVector(i, 0.0));
  p->closeList(1);
  p->openList(2);
  IntList faces = p->getIntList(0.0);
  for (int i = 0, n = p->getCount(0.0); i < n; i++) c.faces.push_back(*faces.item(i));
  p->closeList(2);
  p->closeList(0);
  return c;
}

// Counts are list entries, so `faces` is three times the number of triangles.
struct MeshParams {
  int vertices = 0, faces = 0, normals = 0;
  LumoPluginParameter *v = nullptr, *f = nullptr, *n = nullptr, *ch = nullptr;
};

MeshParams paramsOf(Plugin *mesh) {
  MeshParams m;
  LumoPluginInterface *l = lumoOf(mesh);
  m.v = l->getParameter("vertices");
  m.f = l->getParameter("faces");
  m.n = l->getParameter("normals");
  m.ch = l->getParameter("map_channels");
  // A missing parameter gives -1, which fails a size assertion instead of dereferencing null.
  m.vertices = m.v ? m.v->getCount(0.0) : -1;
  m.faces = m.f ? m.f->getCount(0.0) : -1;
  m.normals = m.n ? m.n->getCount(0.0) : -1;
  return m;
}

} // namespace

TEST(PrimitivePlugins, DescriptorsAndParameterTables) {
  MeshScene s;
  // Defaults are kept as floats for integer parameters too, because the test reads both kinds
  // through getFloat. The tables use type 1 for lengths and 0 for subdivision counts.
  struct Param {
    const char *name;
    int type;
    float value;
    const char *help;
  };
  struct Lib {
    int index;
    const char *name;
    uint64_t id;
    const char *description;
    std::vector<Param> params;
  } libs[] = {
      {1,
       "GeomPlane",
       0x2EC72EB1F7ull,
       "Geometry for a simple plane",
       {{"a", 1, 1.0f, "Desired length of the plane"},
        {"b", 1, 1.0f, "Desired width of the plane"},
        {"subdivsX", 0, 8.0f, "Number of subdivisions along the x direction"},
        {"subdivsY", 0, 8.0f, "Number of subdivisions along the y direction"}}},
      {2,
       "GeomSphere",
       0x2EC72E3B9Full,
       "Geometry for a simple sphere",
       {{"radius", 1, 1.0f, "Desired radius for the sphere"},
        {"subdivs", 0, 8.0f, "Number of subdivisions when generating sphere triangle mesh"}}},
  };
  for (const Lib &l : libs) {
    SCOPED_TRACE(l.name);
    PluginLibDesc *lib = s.libs[l.index];
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->getName(), l.name);
    EXPECT_STREQ(lib->getDescription(), l.description);
    PluginDesc *d = s.manager->findPluginDescByName(l.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), l.id);
    EXPECT_TRUE(d->supportsInterface(EXT_STATIC_GEOM_SOURCE));
    EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
    // Mesh info is not advertised in the description, although the proxy answers it once a render
    // has made its mesh.
    EXPECT_FALSE(d->supportsInterface(EXT_MESH_INFO));
    Plugin *p = s.manager->newPlugin(l.name, nullptr, 0);
    LumoParameterListDesc *pd = lumoOf(p)->getParameterList()->getDesc();
    ASSERT_EQ(pd->getNumParams(), int(l.params.size()));
    for (int i = 0; i < pd->getNumParams(); i++) {
      const Param &e = l.params[size_t(i)];
      EXPECT_STREQ(pd->getParamName(i), e.name);
      EXPECT_EQ(pd->getParamType(i), e.type);
      EXPECT_EQ(pd->getParamCount(i), -1);
      EXPECT_STREQ(pd->getParamHelp(i), e.help);
      EXPECT_EQ(pd->getParamHints(i), nullptr);
      // Must stop the test here, as the next line dereferences the default.
      ASSERT_NE(pd->getParamDefault(i), nullptr);
      EXPECT_EQ(pd->getParamDefault(i)->getFloat(0, 0.0), e.value);
    }
    // Before any render the proxy is its own geometry source, without instances.
    auto *src = static_cast<StaticGeomSourceInterface *>(p->newInterface(EXT_STATIC_GEOM_SOURCE));
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->getPlugin(), static_cast<PluginBase *>(p));
    const Transform base(1);
    // No mesh exists yet, so there is nothing to instance; the call must return null and not fail.
    EXPECT_EQ(src->newInstance(nullptr, nullptr, 0, nullptr, nullptr, &base, 0), nullptr);
    EXPECT_EQ(p->newInterface(EXT_MESH_INFO), nullptr);
  }
}

TEST(PrimitivePlugins, DefaultPlaneGivesItsMeshToOneStaticMesh) {
  MeshScene s;
  Plugin *plane = s.manager->newPlugin("GeomPlane", nullptr, 0);
  ASSERT_NE(plane, nullptr);
  ASSERT_EQ(s.begin(), 1);
  std::vector<Plugin *> meshes = s.pluginsOfType("GeomStaticMesh");
  ASSERT_EQ(meshes.size(), 1u);
  MeshParams m = paramsOf(meshes[0]);
  // Eight subdivisions each way give 9 * 9 = 81 vertices and 8 * 8 * 2 = 128 triangles, or 384
  // indices.
  ASSERT_EQ(m.vertices, 81);
  ASSERT_EQ(m.faces, 384);
  ASSERT_EQ(m.normals, 81);
  // Vertices run row by row from the corner at -x, +y to the one at +x, -y, centred on the origin.
  EXPECT_EQ(m.v->getVector(0, 0.0), Vector(-0.5f, 0.5f, 0.0f));
  EXPECT_EQ(m.v->getVector(80, 0.0), Vector(0.5f, -0.5f, 0.0f));
  // The first two cells are split along different diagonals: 9-1 in the first, 1-11 in the second.
  const int first[12] = {0, 9, 1, 1, 9, 10, 1, 10, 11, 1, 11, 2};
  for (int i = 0; i < 12; i++) EXPECT_EQ(m.f->getInt(i, 0.0), first[i]);
  for (int i = 0; i < 81; i++) EXPECT_EQ(m.n->getVector(i, 0.0), Vector(0, 0, 1));
  Channel c = readChannel(m.ch);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.idx, 1);
  ASSERT_EQ(c.uvw.size(), 81u);
  ASSERT_EQ(c.faces.size(), 384u);
  // The channel shares the mesh topology, so mapping vertex i belongs to mesh vertex i.
  for (int i = 0; i < 384; i++) EXPECT_EQ(c.faces[size_t(i)], m.f->getInt(i, 0.0));
  for (int r = 0; r <= 8; r++)
    for (int col = 0; col <= 8; col++) {
      // u grows with the column from 0 to 1, while v falls from 1 in the first row to 0 in the
      // last.
      EXPECT_NEAR(c.uvw[size_t(r * 9 + col)].x, col / 8.0, 1e-6);
      EXPECT_NEAR(c.uvw[size_t(r * 9 + col)].y, 1.0 - r / 8.0, 1e-6);
    }
  // The proxy keeps its own plug-in and source parts and passes the rest on.
  EXPECT_EQ(plane->newInterface(EXT_LUMO_PLUGIN), static_cast<PluginInterface *>(lumoOf(plane)));
  EXPECT_NE(plane->newInterface(EXT_LUMO_PLUGIN), meshes[0]->newInterface(EXT_LUMO_PLUGIN));
  EXPECT_NE(plane->newInterface(EXT_STATIC_GEOM_SOURCE), meshes[0]->newInterface(EXT_STATIC_GEOM_SOURCE));
  // Mesh info is answered by the mesh itself, so both return the same pointer.
  EXPECT_EQ(plane->newInterface(EXT_MESH_INFO), meshes[0]->newInterface(EXT_MESH_INFO));
  s.end();
}

TEST(PrimitivePlugins, DefaultAndTinySpheres) {
  // `faces` counts triangles. The tiny sphere has 112, which is 16 fewer than the default, on the
  // same 81 vertices.
  struct Case {
    float radius;
    int faces;
  } cases[] = {{1.0f, 128}, {0.001f, 112}};
  for (const Case &c : cases) {
    MeshScene s;
    Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
    setParam(s, sphere, std::make_unique<DefRealParam>("radius", c.radius));
    ASSERT_EQ(s.begin(), 1);
    std::vector<Plugin *> meshes = s.pluginsOfType("GeomStaticMesh");
    ASSERT_EQ(meshes.size(), 1u);
    MeshParams m = paramsOf(meshes[0]);
    ASSERT_EQ(m.vertices, 81);
    EXPECT_EQ(m.faces, 3 * c.faces);
    // The tolerance scales with the radius; a fixed 1e-6 would be loose for a radius of 0.001.
    for (int i = 0; i < 81; i++) EXPECT_NEAR(m.v->getVector(i, 0.0).length(), c.radius, 1e-6 * c.radius);
    Channel ch = readChannel(m.ch);
    ASSERT_EQ(ch.uvw.size(), 81u);
    for (int i = 0; i < 81; i++) {
      const Vector n = m.n->getVector(i, 0.0);
      // Mapping follows the normal: its x from -1 to 1 becomes u from 0 to 1, so a normal with x =
      // 0 has u = 0.5. v does the same with z.
      EXPECT_NEAR(ch.uvw[size_t(i)].x, std::asin(double(n.x)) / M_PI + 0.5, 1e-6) << i;
      EXPECT_NEAR(ch.uvw[size_t(i)].y, std::asin(double(n.z)) / M_PI + 0.5, 1e-6) << i;
      EXPECT_EQ(ch.uvw[size_t(i)].z, 0.0f);
    }
    s.end();
  }
}

TEST(PrimitivePlugins, WithoutSceneAccessEveryRenderBeginWarnsOnceAndNothingRenders) {
  // Built with false, the scene withholds the access that the proxies need to create their mesh.
  MeshScene s(false);
  Plugin *plane = s.manager->newPlugin("GeomPlane", nullptr, 0);
  Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
  TestNode *node = s.addNode(plane, {Transform(Matrix(1), Vector(0, 0, -2))});
  // The list of warnings grows over the renders, so each text must occur once after the first
  // render and twice after the second.
  for (int render = 1; render <= 2; render++) {
    // The missing access is no reason for the render to fail: it begins normally, with the node
    // left without an instance.
    ASSERT_EQ(s.begin(), 1);
    EXPECT_EQ(node->instance, nullptr);
    EXPECT_EQ(s.trace(Vector(0, 0, 0), Vector(0.01f, 0.02f, -1)).hit, 0);
    s.end();
    std::vector<std::string> w = s.warnings();
    EXPECT_EQ(std::count(w.begin(), w.end(),
                         "GeomPlane requires scene access that is not provided - GeomPlane is not available"),
              render);
    EXPECT_EQ(std::count(w.begin(), w.end(),
                         "GeomSphere requires scene access that is not provided - GeomSphere is not available"),
              render);
  }
  EXPECT_TRUE(s.pluginsOfType("GeomStaticMesh").empty());
  // The source interface stays available, so callers need to handle a null instance, not a null
  // interface.
  auto *src = static_cast<StaticGeomSourceInterface *>(sphere->newInterface(EXT_STATIC_GEOM_SOURCE));
  ASSERT_NE(src, nullptr);
  const Transform base(1);
  EXPECT_EQ(src->newInstance(nullptr, nullptr, 0, nullptr, nullptr, &base, 0), nullptr);
}

TEST(PrimitivePlugins, TwoRendersReuseOneMeshWithTheNewShape) {
  MeshScene s;
  Plugin *plane = s.manager->newPlugin("GeomPlane", nullptr, 0);
  TestNode *node = s.addNode(plane, {Transform(Matrix(1), Vector(0, 0, -2))});
  ASSERT_EQ(s.begin(), 1);
  // The ray starts above the plane at (0.3, 0.3) and runs down -z to the node at z = -2.
  EXPECT_EQ(s.trace(Vector(0.3f, 0.3f, 0), Vector(0, 0, -1)).hit, 1);
  s.end();
  // Changed after the mesh exists: reaches the proxy, not the mesh.
  setInt(s, plane, "subdivsX", 4);
  ASSERT_EQ(s.begin(), 1);
  std::vector<Plugin *> meshes = s.pluginsOfType("GeomStaticMesh");
  // Still one mesh: the second render refilled the first one's mesh instead of adding another.
  ASSERT_EQ(meshes.size(), 1u);
  // Four by eight subdivisions give 5 * 9 = 45 vertices and 4 * 8 * 2 = 64 triangles.
  EXPECT_EQ(paramsOf(meshes[0]).vertices, 45);
  EXPECT_EQ(paramsOf(meshes[0]).faces, 3 * 64);
  ASSERT_NE(node->instance, nullptr);
  const Trace t = s.trace(Vector(0.3f, 0.3f, 0), Vector(0, 0, -1));
  ASSERT_EQ(t.hit, 1);
  // The first render had 128 faces. An index of 64 or more would show that the ray still met the
  // old shape.
  EXPECT_LT(t.record.faceIndex, 64);
  s.end();
}

TEST(PrimitivePlugins, TheMeshStillReadsItsParametersAfterRenderEnd) {
  MeshScene s;
  s.manager->newPlugin("GeomSphere", nullptr, 0);
  ASSERT_EQ(s.begin(), 1);
  // The render is over before the mesh is read, so the lists behind its parameters have to outlive
  // it.
  s.end();
  std::vector<Plugin *> meshes = s.pluginsOfType("GeomStaticMesh");
  ASSERT_EQ(meshes.size(), 1u);
  auto *info = static_cast<MeshInfoInterface *>(meshes[0]->newInterface(EXT_MESH_INFO));
  MeshInfo *m = info->getMeshInfo(0.0);
  m->load(nullptr);
  EXPECT_EQ(m->getNumFaces(), 128);
  // Entry 40 is the middle one of 81 vertices; its distance from the origin shows that real data
  // is read.
  EXPECT_NEAR(m->getVertices()[40].length(), 1.0f, 1e-6);
  // Pairs with getMeshInfo above, which handed out the object.
  info->releaseMeshInfo(m);
}

TEST(PrimitivePlugins, CountsThatCannotBeBuiltWarnAndBuildNothing) {
  // Zero and a negative count are both refused; each gets a scene of its own so that warnings
  // start from none.
  for (int count : {0, -1}) {
    MeshScene s;
    Plugin *plane = s.manager->newPlugin("GeomPlane", nullptr, 0);
    Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
    // Only one of the plane's two counts is spoiled. subdivsX keeps its default of 8, so a single
    // bad count must be enough to refuse the plane.
    setInt(s, plane, "subdivsY", count);
    setInt(s, sphere, "subdivs", count);
    TestNode *a = s.addNode(plane, {Transform(Matrix(1), Vector(0, 0, -2))});
    TestNode *b = s.addNode(sphere, {Transform(Matrix(1), Vector(0, 0, -5))});
    for (int render = 1; render <= 2; render++) {
      ASSERT_EQ(s.begin(), 1);
      EXPECT_EQ(a->instance, nullptr);
      EXPECT_EQ(b->instance, nullptr);
      EXPECT_EQ(s.trace(Vector(0, 0, 0), Vector(0.01f, 0.02f, -1)).hit, 0);
      s.end();
      // One warning from the plane and one from the sphere per render: two after the first, four
      // after the second.
      EXPECT_EQ(s.warnings().size(), size_t(2 * render)) << count;
    }
    EXPECT_TRUE(s.pluginsOfType("GeomStaticMesh").empty());
  }
}

TEST(PrimitivePlugins, InvertMappingOnAPlacedPlane) {
  MeshScene s;
  Plugin *plane = s.manager->newPlugin("GeomPlane", nullptr, 0);
  // Moves the plane off the origin, so an answer given in object space would not match.
  const Vector offset(1.0f, 2.0f, -3.0f);
  TestNode *node = s.addNode(plane, {Transform(Matrix(1), offset)});
  ASSERT_EQ(s.begin(), 1);
  ASSERT_NE(node->instance, nullptr);
  auto *inv = static_cast<InvertMappingInterface *>(node->instance->newInterface(EXT_INVERT_MAPPING));
  ASSERT_NE(inv, nullptr);
  struct Case {
    // Position on the plane, measured from its corner at -x, -y.
    float u, v;
  } cases[] = {{0.3f, 0.6f}, {0.55f, 0.15f}, {0.9f, 0.91f}};
  for (const Case &c : cases) {
    // The channel's lookup takes v as 1 - v.
    const Vector uvw(c.u, 1.0f - c.v, 0.0f);
    IntersectionData hit;
    ASSERT_EQ(inv->invertMapping(&uvw, 1, hit, 0.0f), 1);
    // For u = 0.3 and v = 0.6 the lookup gets (0.3, 0.4), and the point is (-0.2, 0.1, 0) plus the
    // offset, that is (0.8, 2.1, -3).
    const Vector expect = Vector(c.u - 0.5f, c.v - 0.5f, 0.0f) + offset;
    for (int a = 0; a < 3; a++) EXPECT_NEAR(hit.point[a], expect[a], 1e-5) << c.u << " " << c.v;
    EXPECT_EQ(hit.primitive, nullptr);
    // The same face, shade data and primitive index as a ray meeting that point.
    const Trace t = s.trace(expect + Vector(0, 0, 1), Vector(0, 0, -1));
    ASSERT_EQ(t.hit, 1);
    EXPECT_EQ(hit.faceIndex, t.record.faceIndex);
    EXPECT_EQ(hit.primitiveIndex, t.record.primitiveIndex);
    EXPECT_EQ(hit.shadeData, t.record.shadeData);
    EXPECT_EQ(hit.shadeInstance, t.record.shadeInstance);
    EXPECT_EQ(hit.lumoShadeData, t.record.lumoShadeData);
  }
  IntersectionData hit;
  // Filled with values that cannot be left by a fresh record, so that the checks below see the
  // failed call reset them. The pointer is just a non-null marker.
  hit.shadeData = &hit;
  hit.primitiveIndex = 9;
  const Vector uvw(0.5f, 0.5f, 0.0f);
  // The mesh has channel 1 alone. The record is cleared even though the lookup finds nothing.
  EXPECT_EQ(inv->invertMapping(&uvw, 2, hit, 0.0f), 0) << "no channel 2";
  EXPECT_EQ(hit.shadeData, nullptr);
  EXPECT_EQ(hit.primitiveIndex, 0);
  s.end();

  // Two samples: no static generator, no answer.
  node->transforms = {Transform(1), Transform(Matrix(1), Vector(0, 0, -1))};
  node->times = {0.0, 1.0};
  ASSERT_EQ(s.begin(), 1);
  // Fetched again, because the earlier pointer came from the instance of the previous render.
  inv = static_cast<InvertMappingInterface *>(node->instance->newInterface(EXT_INVERT_MAPPING));
  hit.shadeData = &hit;
  // Channel 1 answered for the still plane; the moving one returns 0 and clears the record as
  // well.
  EXPECT_EQ(inv->invertMapping(&uvw, 1, hit, 0.0f), 0);
  EXPECT_EQ(hit.shadeData, nullptr);
  s.end();
}

// A sphere of a few hundred thousand faces made on a thread manager's
// workers gives its mapping channel its own face list, every index in place.
TEST(PrimitivePlugins, FineSphereOnWorkersGivesItsChannelItsFaceList) {
  // Made outside the loop and deleted after it, so it outlives both scenes that hold a raw pointer
  // to it.
  ThreadManager *tm = newThreadManager();
  // With one thread and with four, the resulting face list must be the same as the mesh's own.
  for (int threads : {1, 4}) {
    MeshScene s;
    s.sdata->threadManager = tm;
    s.sdata->threadCount = threads;
    Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
    setInt(s, sphere, "subdivs", 300);
    ASSERT_EQ(s.begin(), 1);
    std::vector<Plugin *> meshes = s.pluginsOfType("GeomStaticMesh");
    ASSERT_EQ(meshes.size(), 1u);
    MeshParams m = paramsOf(meshes[0]);
    // Checks that the mesh is as large as the test needs: more than 65536 triangles.
    ASSERT_GT(m.faces, 3 * (1 << 16));
    Channel c = readChannel(m.ch);
    ASSERT_EQ(c.faces.size(), size_t(m.faces));
    int differ = 0;
    // Sums the mismatches so that a failure prints one number, not a message for each of several
    // hundred thousand indices.
    for (int i = 0; i < m.faces; i++) differ += c.faces[size_t(i)] != m.f->getInt(i, 0.0);
    EXPECT_EQ(differ, 0) << threads;
    s.end();
  }
  deleteThreadManager(tm);
}

TEST(PrimitivePlugins, FineSphereRendersTheAnalyticDisc) {
  MeshScene s;
  Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
  setInt(s, sphere, "subdivs", 64);
  // Distance from the camera to the centre of the unit sphere.
  const float d = 4.0f;
  s.addNode(sphere, {Transform(Matrix(1), Vector(0, 0, -d))});
  const int w = 41, h = 31;
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
  // Output, thread count, region size and image size are all set before the render begins.
  s.sdata->imageOutput = out;
  s.sdata->threadCount = 2;
  s.sdata->params.regions.xc = 8;
  s.sdata->params.regions.yc = 8;
  s.fdata.img_width = w;
  s.fdata.img_height = h;
  s.fdata.fov = 1.0f;
  ASSERT_EQ(s.begin(), 1);
  LumoImageData image;
  ASSERT_EQ(s.renderer.renderImage(&image), 1);
  s.end();
  // Pinhole with horizontal field of view: image-plane units per pixel.
  const double px = 2.0 * std::tan(0.5) / w;
  // The outline is where a ray just touches the sphere, at an angle whose sine is 1 / d. For d = 4
  // the tangent is about 0.258, and with 41 pixels across the radius comes to about 9.7 pixels.
  const double rim = std::tan(std::asin(1.0 / d)) / px; // disc radius in pixels
  int inside = 0, outside = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Distance from the image centre to the pixel's centre, hence the added 0.5.
      const double r = std::hypot(x + 0.5 - 0.5 * w, y + 0.5 - 0.5 * h);
      // Leaves out a band of one pixel on either side of the rim, where the faceted outline and
      // the exact circle may disagree.
      if (std::fabs(r - rim) <= 1.0) continue;
      Color z;
      ASSERT_TRUE(vfb->getPixel(117, x, y, z));
      if (r < rim) {
        inside++;
        // The nearest point of the sphere is at z = -3, so values inside the disc lie below that,
        // with a small allowance.
        EXPECT_LT(z.r, -(d - 1.0f) + 1e-3f) << x << " " << y;
      } else {
        outside++;
        // Pixels that miss the sphere must hold exactly 0.
        EXPECT_EQ(z.r, 0.0f) << x << " " << y;
      }
    }
  // Makes sure that both branches saw a fair number of pixels; a wrong rim could otherwise empty
  // one of them.
  EXPECT_GT(inside, 50);
  EXPECT_GT(outside, 50);
  // Handed back to the frame buffer that created it before that buffer is deleted.
  vfb->deleteRegionDoneCallback(out);
  deleteDefaultLumoVFB(vfb);
}

TEST(PrimitivePlugins, AMeshDeletedFromTheManagerIsNotUsedAgain) {
  MeshScene s;
  Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
  ASSERT_EQ(s.begin(), 1);
  s.end();
  std::vector<Plugin *> meshes = s.pluginsOfType("GeomStaticMesh");
  ASSERT_EQ(meshes.size(), 1u);
  // Establishes that the proxy was passing requests on to the mesh, so the null after the deletion
  // is a real change.
  ASSERT_NE(sphere->newInterface(EXT_MESH_INFO), nullptr);
  // The mesh goes away without the proxy being called. Had the proxy kept using its old pointer,
  // the next lines would read freed memory.
  s.manager->deletePlugin(meshes[0]);
  EXPECT_EQ(sphere->newInterface(EXT_MESH_INFO), nullptr) << "answers as itself again";
  auto *src = static_cast<StaticGeomSourceInterface *>(sphere->newInterface(EXT_STATIC_GEOM_SOURCE));
  const Transform base(1);
  // Back to the state before any render: the source answers, but has no geometry to instance.
  EXPECT_EQ(src->newInstance(nullptr, nullptr, 0, nullptr, nullptr, &base, 0), nullptr);
  // The next render makes a new mesh.
  ASSERT_EQ(s.begin(), 1);
  s.end();
  // Exactly one mesh again, and the proxy answers mesh info through it.
  EXPECT_EQ(s.pluginsOfType("GeomStaticMesh").size(), 1u);
  EXPECT_NE(sphere->newInterface(EXT_MESH_INFO), nullptr);
}
