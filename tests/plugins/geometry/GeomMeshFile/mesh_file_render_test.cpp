// GeomMeshFile through the core: a cube mesh file placed by a node at several
// distances, its silhouette against an analytic ray/box test, normals under
// the winding flag and a mirror, moving placements, broken and missing
// files, face information and mapping frames; and the frame selection table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lumo/shading/shade_data.h"
#include "plugins/geometry/base/meshproxy/mesh_file_instance.h"
#include "plugins/geometry/base/meshproxy/mesh_frame_select.h"
#include "tests/plugins/geometry/base/meshvoxel/mesh_fixtures.h"
#include "tests/support/mesh_render_fixture.h"
#include "tests/support/test_files.h"
#include "utils/params/def_params.h"

using namespace meshrender;

namespace {

// Owns one fresh directory for a test's files and deletes it with all its contents when it goes
// out of scope. Tests declare it before their scenes, so a scene is destroyed first and never
// outlives the file it reads.
struct MeshFileDir {
  std::string path;
  MeshFileDir() {
    char t[] = "/tmp/meshfile_render_XXXXXX";
    // mkdtemp writes the generated name over the six X's, so the template has to be a writable
    // array and not a pointer to a literal.
    path = mkdtemp(t);
  }
  ~MeshFileDir() {
    const std::string cmd = "rm -rf '" + path + "'";
    (void)std::system(cmd.c_str());
  }
  std::string file(const char *name) const { return path + "/" + name; }
};

// What writeCubeFile adds to the plain cube. With all flags off the voxel has only vertices and
// faces; flatMapping has an effect only when mapping is set too.
struct CubeOptions {
  bool reversedWinding = false;
  bool faceInfo = false;
  bool mapping = false;
  bool flatMapping = false; // v and w constant: no area in the mapping
};

// The unit cube of the render fixture as one voxel of a mesh file.
std::string writeCubeFile(const MeshFileDir &dir, const char *name, const CubeOptions &o = {}) {
  std::vector<Vector> verts;
  std::vector<int> faces;
  unitCube(verts, faces);
  meshtest::MemMesh mesh;
  MeshVoxel &v = mesh.add(meshtest::box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), MESH_VOXEL_RENDERABLE);
  // An element is 12 bytes in both channels: three floats for a vertex, three indices for a face.
  // The index list is flat, so its size is divided by 3: 36 indices make 12 faces.
  v.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, uint32_t(verts.size()), verts.data());
  v.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, uint32_t(faces.size() / 3), faces.data());
  if (o.reversedWinding) {
    // Eight separate 4-byte elements, of which only the one at index 4 is set. Without
    // reversedWinding the channel is left out altogether rather than written as zeros.
    int32_t info[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    v.addChannel(MESH_CHANNEL_ID_VOXEL_INFO, 0, 0, 4, 8, info);
  }
  if (o.faceInfo) {
    std::vector<int32_t> info;
    // Three integers per face, so that a wrong face or a wrong column shows up in the value read
    // back. Face 3 gets 103, 7, 203; the surface test expects the first as the tag and the third
    // as the material ID.
    for (int f = 0; f < 12; f++) info.insert(info.end(), {100 + f, 7, 200 + f});
    v.addChannel(MESH_CHANNEL_ID_FACE_INFO, 0, 0, 12, 12, info.data());
  }
  if (o.mapping) {
    // uvw = (x + 0.5, 2 y + 1, 0): a linear map of the object position.
    std::vector<float> uvw;
    // One entry per vertex, in vertex order, because the channel shares the vertex faces as its
    // topology. The corner (0.5, 0.5, z) gets (1, 2, 0), or (1, 0, 0) when flat. The count of 8
    // below must stay the number of cube vertices.
    for (const Vector &p : verts) uvw.insert(uvw.end(), {p.x + 0.5f, o.flatMapping ? 0.0f : 2.0f * p.y + 1.0f, 0.0f});
    v.addChannel(MESH_CHANNEL_ID_MAPPING + 1, MESH_CHANNEL_ID_FACES, MESH_CHANNEL_VERTEX, 12, 8, uvw.data());
  }
  const std::string path = dir.file(name);
  // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
  // value. A failed write is recorded and the path is returned all the same.
  EXPECT_EQ(mesh.saveToFile(path.c_str()), 1);
  return path;
}

// The unit cube over [0, 1]^3 written by the Python writer of the mesh file
// tests (raw channels, its own index); empty when Python fails.
std::string writePythonCube(const MeshFileDir &dir) {
  std::vector<Vector> verts;
  std::vector<int> faces;
  // Only the faces are taken from here. The script builds its own corners from the bits of their
  // index, corner 5 being (1, 0, 1), so the two agree only while unitCube numbers its corners in
  // that order.
  unitCube(verts, faces);
  std::string list;
  // The comma after the last index is harmless, as Python accepts it inside a list.
  for (int f : faces) list += std::to_string(f) + ",";
  const std::string script = dir.file("write_cube.py"), out = dir.file("py_cube.lmmesh");
  // The stream is a temporary, destroyed at the end of the statement, so the script is flushed and
  // closed before Python is started on it.
  std::ofstream(script) << "import os, struct, sys\n"
                           "os.environ.setdefault('MESH_FILE_DRIVER', '')\n"
                           "sys.path.insert(0, sys.argv[1])\n"
                           "import test_mesh_file as w\n"
                           "v = [c for i in range(8) for c in (i & 1, (i >> 1) & 1, (i >> 2) & 1)]\n"
                           "f = ["
                        << list
                        << "]\n"
                           "ch = [(0, 12, struct.pack('<24f', *v)), (1, 12, struct.pack('<36i', *f))]\n"
                           "open(sys.argv[2], 'wb').write(w.python_file('current', ch))\n";
  // The script receives the directory to import the writer module from as its first argument and
  // the output path as its second. The quotes keep a path with spaces in one piece.
  const std::string cmd = std::string("'") + LUMO_PYTHON + "' '" + script + "' '" +
                          LumoTest::inBuild(MESH_FILE_WRITER_DIR) + "' '" + out + "'";
  return std::system(cmd.c_str()) == 0 ? out : std::string();
}

// A render scene with the mesh file plug-in loaded from the build tree and one geometry made from
// it. Tests place that geometry with addNode and then call begin().
struct MeshFileScene : MeshScene {
  PluginLibDesc *lib = nullptr;
  Plugin *geom = nullptr;

  explicit MeshFileScene(const std::string &file) {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomMeshFile.so";
    lib = manager->loadLibrary(path.c_str(), &host, nullptr);
    EXPECT_NE(lib, nullptr) << path;
    geom = manager->newPlugin("GeomMeshFile", nullptr, 0);
    EXPECT_NE(geom, nullptr);
    // The EXPECT above doesn't leave the constructor, so a plug-in that failed to load must not be
    // dereferenced here.
    if (geom) setFile(file);
  }
  void setFile(const std::string &file) {
    auto *lumo = static_cast<LumoPluginInterface *>(geom->newInterface(EXT_LUMO_PLUGIN));
    auto p = std::make_unique<DefStringParam>("file", file.c_str());
    lumo->setParameter(p.get());
    // The plug-in was handed a raw pointer, so the scene keeps the parameter alive. Moving the
    // unique_ptr leaves the object at its address, and the pointer stays valid.
    owned.push_back(std::move(p));
  }
  // The cast is unchecked: it holds only for nodes placed with this scene's geom. The tests ask
  // for the instance after begin().
  MeshFileInstance *instanceOf(TestNode *node) { return static_cast<MeshFileInstance *>(node->instance); }
};

Transform placedAt(const Vector &centre) { return Transform(Matrix(1), centre); }

// The analytic entry distance of a ray into the unit box around centre, -1
// for a miss, and how far from an edge the ray passes.
double cubeEntry(const Vector &o, const Vector &d, const Vector &centre, double *margin) {
  // Clips the ray against the three pairs of box planes and keeps the common interval [t0, t1].
  // Starting t0 at 0 makes a box behind the origin a miss and gives 0 for an origin inside. From
  // the origin along (0, 0, -1) with the centre at z = -3, the z planes give 2.5 and 3.5, so the
  // entry is 2.5.
  double t0 = 0.0, t1 = 1e30;
  for (int a = 0; a < 3; a++) {
    const double lo = double(centre[a]) - 0.5 - o[a], hi = double(centre[a]) + 0.5 - o[a];
    // A ray parallel to these planes would divide by zero. It misses if its origin lies outside
    // them, and otherwise this axis puts no limit on it. The miss reports a margin of 1 so that
    // callers don't discard it as a near tie.
    if (d[a] == 0.0f) {
      if (lo > 0 || hi < 0) return *margin = 1.0, -1.0;
      continue;
    }
    double n = lo / d[a], f = hi / d[a];
    // A negative direction component meets the upper plane first, so the two distances change
    // places.
    if (n > f) std::swap(n, f);
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
  }
  *margin = std::fabs(t1 - t0);
  return t0 > t1 ? -1.0 : t0;
}

} // namespace

TEST(MeshFileRender, CubeDepthAtTheCentreIsDistanceLessHalf) {
  MeshFileDir dir;
  const std::string file = writeCubeFile(dir, "cube.lmmesh");
  const std::string python = writePythonCube(dir);
  ASSERT_FALSE(python.empty());
  // The C++ writer's cube is centred on its origin, the Python one's on (0.5, 0.5, 0.5).
  for (float D : {2.0f, 5.5f, 40.0f})
    for (int writer = 0; writer < 2; writer++) {
      SCOPED_TRACE(writer ? "Python writer" : "C++ writer");
      MeshFileScene s(writer ? python : file);
      // Moves the Python cube by half its side, so both cubes end up centred at z = -D and the
      // same expected depth serves for both writers.
      const Vector shift = writer ? Vector(-0.5f, -0.5f, -0.5f) : Vector(0.0f, 0.0f, 0.0f);
      s.addNode(s.geom, {placedAt(Vector(0.0f, 0.0f, -D) + shift)});
      ASSERT_EQ(s.begin(), 1);
      const Trace t = s.trace(Vector(0, 0, 0), Vector(0, 0, -1));
      ASSERT_EQ(t.hit, 1) << D;
      // The core's ZDepth is the negated camera-space z of the hit.
      EXPECT_NEAR(-t.record.point.z, D - 0.5f, 1e-4) << D;
      // The front face is half a side nearer than the centre: for D = 2 the hit is at 1.5.
      EXPECT_NEAR(t.distance, D - 0.5, 1e-4) << D;
      s.end();
    }
}

TEST(MeshFileRender, SilhouetteMatchesAnIndependentRayBoxTest) {
  MeshFileDir dir;
  const std::string files[2] = {writeCubeFile(dir, "cube.lmmesh"), writePythonCube(dir)};
  for (int writer = 0; writer < 2; writer++) {
    SCOPED_TRACE(writer ? "Python writer" : "C++ writer");
    MeshFileScene s(files[writer]);
    const Vector centre(0.1f, -0.05f, -3.0f);
    const Vector shift = writer ? Vector(-0.5f, -0.5f, -0.5f) : Vector(0.0f, 0.0f, 0.0f);
    s.addNode(s.geom, {placedAt(centre + shift)});
    ASSERT_EQ(s.begin(), 1);
    int hits = 0, misses = 0;
    for (int i = 0; i < 25; i++)
      for (int j = 0; j < 25; j++) {
        const Vector o(0.0f, 0.0f, 0.0f);
        // A grid from -0.3 to 0.3 in steps of 0.025, wide enough to pass the cube on all sides.
        // The small uneven offsets keep x and y off zero: the middle ray, i = j = 12, has about
        // 0.0013 and 0.0007.
        const Vector d(-0.3f + 0.025f * i + 0.0013f, -0.3f + 0.025f * j + 0.0007f, -1.0f);
        double margin = 0.0;
        const double expect = cubeEntry(o, d, centre, &margin);
        // A ray that only grazes an edge may fall on either side through rounding, so near ties
        // are left out of the comparison.
        if (margin < 1e-3) continue;
        const Trace t = s.trace(o, d);
        if (expect < 0.0) {
          EXPECT_EQ(t.hit, 0) << i << " " << j;
          misses++;
          continue;
        }
        ASSERT_EQ(t.hit, 1) << i << " " << j;
        hits++;
        // The direction isn't of unit length, and both values are multiples of it. With z = -1 a
        // hit on the front face at z = -2.5 gives 2.5 however far the ray leans.
        EXPECT_NEAR(t.distance, expect, 1e-4);
        // For a convex body around its centre, the vector from the centre to a surface point has a
        // positive dot product with the outward normal, so one test covers whichever face was hit.
        const Vector outward = t.record.point - centre;
        EXPECT_GT(dotf(t.record.gnormal, outward), 0.0f) << "geometric normals point out of the cube";
        EXPECT_NE(t.record.shadeData, nullptr);
        EXPECT_NE(t.record.shadeInstance, nullptr);
      }
    // Keeps the test from passing on nothing, as it would if nearly all rays were skipped or all
    // fell on one side.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
    s.end();
  }
}

TEST(MeshFileRender, WindingFlagReversesAndAMirrorKeepsNormalsOutward) {
  MeshFileDir dir;
  struct Case {
    bool reversed;
    bool mirror;
    float sign; // of the geometric normal against the outward direction
  };
  // The expected sign depends on the winding flag alone: the mirror must leave it as it is, with
  // or without the flag.
  const Case cases[] = {{false, false, 1.0f}, {true, false, -1.0f}, {false, true, 1.0f}, {true, true, -1.0f}};
  int n = 0;
  for (const Case &c : cases) {
    CubeOptions o;
    o.reversedWinding = c.reversed;
    // A new name for each case, cube0 to cube3, so no scene reads a path that an earlier one has
    // used.
    const std::string file = writeCubeFile(dir, ("cube" + std::to_string(n++) + ".lmmesh").c_str(), o);
    MeshFileScene s(file);
    const Vector centre(0.0f, 0.0f, -3.0f);
    // Negating x gives a matrix with determinant -1, which turns the order of a triangle's corners
    // round as seen from outside.
    const Matrix m = c.mirror ? Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)) : Matrix(1);
    s.addNode(s.geom, {Transform(m, centre)});
    ASSERT_EQ(s.begin(), 1);
    // At the front plane z = -2.5 these rays arrive at (0.05, 0.075), (0.3, 0.025) and (-0.25,
    // 0.25), all well inside the half side of 0.5.
    for (const Vector &d : {Vector(0.02f, 0.03f, -1.0f), Vector(0.12f, 0.01f, -1.0f), Vector(-0.1f, 0.1f, -1.0f)}) {
      const Trace t = s.trace(Vector(0, 0, 0), d);
      ASSERT_EQ(t.hit, 1);
      const Vector outward = t.record.point - centre;
      EXPECT_GT(c.sign * dotf(t.record.gnormal, outward), 0.0f) << c.reversed << c.mirror;
    }
    s.end();
  }
}

TEST(MeshFileRender, MovingPlacementRegistersVoxelsPerIntervalAndRejectsOtherTimes) {
  MeshFileDir dir;
  MeshFileScene s(writeCubeFile(dir, "cube.lmmesh"));
  s.sdata->params.moblur.on = 1;
  const std::vector<Transform> tms = {placedAt(Vector(0, 0, -3)), placedAt(Vector(1, 0, -3)),
                                      placedAt(Vector(2, 0, -3))};
  // Three placements at three times make two intervals, 0 to 0.5 and 0.5 to 1, with the cube
  // moving by 1 in x during each.
  TestNode *node = s.addNode(s.geom, tms, {0.0, 0.5, 1.0});
  ASSERT_EQ(s.begin(), 1);
  MeshFileInstance *inst = s.instanceOf(node);
  ASSERT_NE(inst, nullptr);
  EXPECT_TRUE(inst->isMoving());
  // At time 0.75 the cube is centred at x = 1.5.
  const Trace mid = s.trace(Vector(1.5f, 0, 0), Vector(0, 0, -1), 0.75f);
  ASSERT_EQ(mid.hit, 1);
  EXPECT_NEAR(mid.distance, 2.5, 1e-4);
  MovingMeshInterfacePrimitive &prim = inst->movingPrim;
  // One voxel in each of two intervals.
  ASSERT_EQ(prim.numInUse, 2);
  EXPECT_EQ(prim.voxels[0].id, prim.firstId);
  EXPECT_EQ(prim.voxels[1].id, prim.firstId + 1); // first + i + j * V with V = 1
  EXPECT_EQ(prim.voxels[1].interval, 1);
  // The record names the hit voxel primitive of the ray's interval.
  EXPECT_EQ(mid.record.primitiveIndex, prim.firstId + 1);
  // A tree of interval 0 refuses a ray of interval 1.
  RayHit late;
  // x = 0.25 lies within the cube's extent at time 0, so it is the time of the ray that has to
  // turn it away.
  late.init(Vector(0.25f, 0, 0), Vector(0, 0, -1), 0.0, 1e18, 0.75f, 0);
  MovingMeshVoxelPrimitive &first = prim.voxels[0];
  // The only trace so far was at 0.75, so the primitive of interval 0 may not hold a voxel yet;
  // its tree is tested only if it does.
  if (first.voxel) {
    EXPECT_EQ(first.tree.intersect(late), 0);
  }
  // The cube at x = 0 is not there at 0.75; at x = 1.5 nothing is in the way at time 0.
  EXPECT_EQ(s.trace(Vector(0, 0, 0), Vector(0, 0, -1), 0.75f).hit, 0);
  // x = 1.7 is within the span the cube has at 0.75, 1 to 2, but outside the -0.5 to 0.5 it has at
  // time 0.
  EXPECT_EQ(s.trace(Vector(1.7f, 0, 0), Vector(0, 0, -1), 0.0f).hit, 0);
  s.end();
}

TEST(MeshFileRender, BrokenAndMissingFilesWarnAndRenderNothing) {
  MeshFileDir dir;
  const std::string good = writeCubeFile(dir, "cube.lmmesh");
  std::string bytes = LumoTest::readFile(good);
  struct Case {
    const char *name;
    std::string content;
  };
  std::string hugeCount = bytes;
  // Every 32-bit field of the header claiming the most it can.
  for (size_t at = 4; at + 4 <= std::min<size_t>(hugeCount.size(), 40); at += 4) meshtest::put32(hugeCount, at, ~0u);
  const Case cases[] = {
      {"empty.lmmesh", ""},
      {"truncated.lmmesh", bytes.substr(0, bytes.size() / 2)},
      {"garbage.lmmesh", std::string(300, '\x5A')},
      {"counts.lmmesh", hugeCount},
  };
  for (const Case &c : cases) {
    const std::string path = dir.file(c.name);
    // Closed at the end of the statement, before the scene opens the path. Binary mode keeps the
    // bytes exactly as given.
    std::ofstream(path, std::ios::binary) << c.content;
    MeshFileScene s(path);
    s.addNode(s.geom, {placedAt(Vector(0, 0, -3))});
    // A file that can't be loaded must not stop the render from beginning; it is reported by a
    // warning instead.
    ASSERT_EQ(s.begin(), 1) << c.name;
    (void)s.trace(Vector(0, 0, 0), Vector(0, 0, -1));
    s.end();
    int warned = 0;
    // Each match adds 1, so a warning given twice fails the test as surely as one that is missing.
    for (const std::string &w : s.warnings()) warned += w.find("Could not load mesh file \"") != std::string::npos;
    EXPECT_EQ(warned, 1) << c.name;
  }
  MeshFileScene s(dir.file("missing.lmmesh"));
  s.addNode(s.geom, {placedAt(Vector(0, 0, -3))});
  ASSERT_EQ(s.begin(), 1);
  EXPECT_EQ(s.trace(Vector(0, 0, 0), Vector(0, 0, -1)).hit, 0);
  s.end();
  int loads = 0;
  for (const std::string &w : s.warnings())
    if (w.find("Could not load mesh file \"") != std::string::npos) loads++;
  EXPECT_EQ(loads, 1) << "once per render";
}

TEST(MeshFileRender, LongFileNameIsCutTo511Characters) {
  // A mesh file whose path is exactly 511 characters long, named by a
  // parameter of 600: only the cut name opens it.
  MeshFileDir dir;
  std::string path = dir.path;
  // Each round adds a slash and 200 letters, which keeps every component within the usual limit of
  // 255 for a file name. The condition stops before the path reaches 511, so there is room left
  // for the slash of the last component.
  while (path.size() + 1 + 200 < 511) {
    path += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  }
  // Fills up to exactly 511. The temporary directory's 27 characters grow to 228 and then 429,
  // which leaves a slash and 81 letters.
  path += "/" + std::string(511 - path.size() - 1, 'm');
  ASSERT_EQ(path.size(), 511u);
  const std::string cube = writeCubeFile(dir, "cube.lmmesh");
  // Moves a finished cube to the long path. Both lie under the same temporary directory, as rename
  // can't cross file systems.
  ASSERT_EQ(rename(cube.c_str(), path.c_str()), 0);
  // Adds 89 characters. The full name of 600 exists nowhere, so a hit proves that the cut name was
  // the one opened.
  MeshFileScene s(path + std::string(600 - 511, 'x'));
  s.addNode(s.geom, {placedAt(Vector(0, 0, -3))});
  ASSERT_EQ(s.begin(), 1);
  EXPECT_EQ(s.trace(Vector(0, 0, 0), Vector(0, 0, -1)).hit, 1);
  s.end();
  bool linked = false;
  // A result of 0 from find means that the message begins with this text. Only the first 100
  // characters of the path are compared.
  for (auto &m : s.progress.messages)
    if (m.level == MSG_INFO && m.text.find("Mesh file \"" + path.substr(0, 100)) == 0) linked = true;
  EXPECT_TRUE(linked);
  for (const std::string &w : s.warnings()) EXPECT_EQ(w.find("Could not load mesh file"), std::string::npos);
}

TEST(MeshFileRender, SurfaceInfoAndMappingFrameComeFromTheHitFace) {
  MeshFileDir dir;
  CubeOptions o;
  o.faceInfo = o.mapping = true;
  MeshFileScene s(writeCubeFile(dir, "mapped.lmmesh", o));
  s.addNode(s.geom, {placedAt(Vector(0, 0, -3))});
  ASSERT_EQ(s.begin(), 1);
  const Trace t = s.trace(Vector(0.1f, 0.2f, 0), Vector(0, 0, -1));
  ASSERT_EQ(t.hit, 1);
  auto *data = static_cast<Shadeable *>(t.record.shadeData);
  auto *info = static_cast<LumoSDK::SurfaceInfoInterface *>(data->newInterface(EXT_SURFACE_INFO));
  auto *mapped = static_cast<LumoSDK::MappedSurface *>(data->newInterface(EXT_MAPPED_SURFACE));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(mapped, nullptr);
  // Either triangle of the front face may be the one hit, so the expected values are worked out
  // from the reported index.
  const int f = t.record.faceIndex;
  EXPECT_EQ(info->getSurfaceTag(t.rc), 100 + f);
  EXPECT_EQ(info->getSurfaceMtlID(t.rc), 200 + f);
  // The front face z = +0.5: in-plane world offsets map to (dx, 2 dy).
  Transform frame;
  mapped->getMapping(frame, t.rc, 1);
  // The hit is at object position (0.1, 0.2), which the file's mapping turns into 0.1 + 0.5 = 0.6
  // and 2 * 0.2 + 1 = 1.4.
  EXPECT_NEAR(frame.offs.x, 0.6f, 1e-4);
  EXPECT_NEAR(frame.offs.y, 1.4f, 1e-4);
  const Vector du = frame.m * Vector(0.1f, 0.0f, 0.0f), dv = frame.m * Vector(0.0f, 0.1f, 0.0f);
  EXPECT_NEAR(du.x, 0.1f, 1e-4);
  EXPECT_NEAR(du.y, 0.0f, 1e-4);
  EXPECT_NEAR(dv.x, 0.0f, 1e-4);
  EXPECT_NEAR(dv.y, 0.2f, 1e-4);
  // A channel the voxel lacks: the identity and no offset.
  mapped->getMapping(frame, t.rc, 5);
  EXPECT_EQ(frame.offs.x, 0.0f);
  EXPECT_EQ(frame.m.f[0].x, 1.0f);
  // A face index past the channel answers as without the channel.
  LumoContext stray = t.rc;
  // Far beyond the 12 faces of the cube. The index is changed in a copy, so the context of the
  // real hit stays intact.
  stray.hit.faceIndex = 1 << 20;
  EXPECT_EQ(info->getSurfaceTag(stray), 0);
  mapped->getMapping(frame, stray, 1);
  EXPECT_EQ(frame.offs.y, 0.0f);
  s.end();
}

TEST(MeshFileRender, MappingWithoutAreaFallsBackToItsEdges) {
  MeshFileDir dir;
  CubeOptions o;
  o.mapping = o.flatMapping = true;
  MeshFileScene s(writeCubeFile(dir, "flat.lmmesh", o));
  s.addNode(s.geom, {placedAt(Vector(0, 0, -3))});
  ASSERT_EQ(s.begin(), 1);
  const Trace t = s.trace(Vector(0.1f, 0.2f, 0), Vector(0, 0, -1));
  ASSERT_EQ(t.hit, 1);
  auto *data = static_cast<Shadeable *>(t.record.shadeData);
  auto *mapped = static_cast<LumoSDK::MappedSurface *>(data->newInterface(EXT_MAPPED_SURFACE));
  Transform frame;
  mapped->getMapping(frame, t.rc, 1);
  // dPdu from one edge, dPdv and the normal zero: a singular frame maps to
  // nothing, the offset is still the hit's mapping coordinates.
  EXPECT_NEAR(frame.offs.x, 0.6f, 1e-4);
  // v was written as exactly 0 at each vertex, so no tolerance is needed here, unlike for u.
  EXPECT_EQ(frame.offs.y, 0.0f);
  for (int c = 0; c < 3; c++) EXPECT_EQ(frame.m.f[c].length(), 0.0f) << c;
  s.end();
}

TEST(MeshFileRender, FrameSelectionFollowsThePlaybackType) {
  struct Case {
    double frame;
    int frames, type;
    float speed, offset;
    double expect;
    float multiplier;
  };
  // Loop wraps round: 23 in 10 frames is 3, and -1 is 9. Once holds the ends: 12 stays at 9 and -3
  // at 0, but 19 at half speed is 9.5, still inside the range. Still ignores the frame and uses
  // the offset, 12 being cut to 9, with multiplier 0. Ping-pong folds the second part of its
  // period: 10 is 4 within a period of 6, so 6 - 4 = 2, played backwards.
  const Case cases[] = {
      {23, 10, meshPlaybackLoop, 1.0f, 0.0f, 3.0, 1.0f},
      {-1, 10, meshPlaybackLoop, 1.0f, 0.0f, 9.0, 1.0f},
      {3, 10, meshPlaybackLoop, 0.5f, 0.0f, 1.5, 0.5f},
      {19, 10, meshPlaybackOnce, 0.5f, 0.0f, 9.5, 0.5f},
      {12, 10, meshPlaybackOnce, 1.0f, 0.0f, 9.0, 1.0f},
      {-3, 10, meshPlaybackOnce, 1.0f, 0.0f, 0.0, 1.0f},
      {7, 10, meshPlaybackStill, 1.0f, 4.0f, 4.0, 0.0f},
      {-5, 10, meshPlaybackStill, 1.0f, 12.0f, 9.0, 0.0f},
      {7, 1, meshPlaybackOnce, 3.0f, 2.0f, 0.0, 1.0f},
      // Ping-pong with 4 frames: period 6, forward 0..3, back 3..0, both ways.
      {0, 4, meshPlaybackPingPong, 1.0f, 0.0f, 0.0, 1.0f},
      {2, 4, meshPlaybackPingPong, 1.0f, 0.0f, 2.0, 1.0f},
      {3, 4, meshPlaybackPingPong, 1.0f, 0.0f, 3.0, 1.0f},
      {4, 4, meshPlaybackPingPong, 1.0f, 0.0f, 2.0, -1.0f},
      {5.5, 4, meshPlaybackPingPong, 1.0f, 0.0f, 0.5, -1.0f},
      {6, 4, meshPlaybackPingPong, 1.0f, 0.0f, 0.0, 1.0f},
      {10, 4, meshPlaybackPingPong, 1.0f, 0.0f, 2.0, -1.0f},
      {11, 4, meshPlaybackPingPong, 1.0f, 0.0f, 1.0, -1.0f},
      {-1, 4, meshPlaybackPingPong, 1.0f, 0.0f, 1.0, -1.0f},
      {-4, 4, meshPlaybackPingPong, 1.0f, 0.0f, 2.0, 1.0f},
      // Values no frame can show.
      {3, 10, meshPlaybackLoop, std::nanf(""), 0.0f, 0.0, std::nanf("")},
      {3, 10, meshPlaybackOnce, 1.0f, INFINITY, 0.0, 1.0f},
      {3, 10, meshPlaybackStill, 1.0f, std::nanf(""), 0.0, 0.0f},
  };
  for (const Case &c : cases) {
    const MeshFrameChoice r = selectMeshFrame(c.frame, c.frames, c.type, c.speed, c.offset);
    EXPECT_NEAR(r.frame, c.expect, 1e-9) << c.frame << " type " << c.type;
    // NaN compares unequal even to itself, so in this table it marks a multiplier that isn't
    // compared. The frame is checked for these rows all the same.
    if (!std::isnan(c.multiplier)) {
      EXPECT_EQ(r.multiplier, c.multiplier) << c.frame << " type " << c.type;
    }
    // The upper end is open: a frame may lie past the last whole one, such as 9.5 of 10, but must
    // not reach the count. Both comparisons also fail for NaN.
    if (c.frames > 1) {
      EXPECT_GE(r.frame, 0.0);
      EXPECT_LT(r.frame, double(c.frames));
    }
  }
}

TEST(MeshFileRender, OneTransformOfATwoFrameMeshIsDoubledUnderMotionBlur) {
  MeshFileDir dir;
  std::vector<Vector> verts;
  std::vector<int> faces;
  unitCube(verts, faces);
  MeshVoxel v;
  v.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, uint32_t(verts.size()), verts.data());
  v.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, uint32_t(faces.size() / 3), faces.data());
  const MeshBox b = meshtest::box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
  meshtest::MemMesh writer;
  meshtest::TestStream stream;
  MeshWriteContext *c = writer.beginWrite(&stream, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(writer.writeVoxel(&v, &b, MESH_VOXEL_RENDERABLE, c), 1);
  // Separates the two frames. The same voxel is written before and after it, so the mesh doesn't
  // change and a ray hits the cube at whatever time it has.
  ASSERT_EQ(writer.beginFrame(c), 1);
  ASSERT_EQ(writer.writeVoxel(&v, &b, MESH_VOXEL_RENDERABLE, c), 1);
  // The bytes are taken from the stream only after the write has been ended.
  ASSERT_EQ(writer.endWrite(c), 1);
  const std::string path = dir.file("frames.lmmesh");
  std::ofstream(path, std::ios::binary) << stream.bytes();
  for (int blur : {0, 1}) {
    SCOPED_TRACE(blur);
    MeshFileScene s(path);
    s.sdata->params.moblur.on = blur;
    TestNode *node = s.addNode(s.geom, {placedAt(Vector(0, 0, -3))});
    ASSERT_EQ(s.begin(), 1);
    MeshFileInstance *inst = s.instanceOf(node);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->isMoving(), blur == 1);
    // One placement is one sample without blur. With blur it counts as two, and the equal offsets
    // checked below show that the second stands where the first does.
    EXPECT_EQ(inst->numSamples, blur ? 2 : 1);
    if (blur) {
      EXPECT_EQ(inst->movingPrim.numSamples, 2);
      EXPECT_EQ(inst->movingPrim.tm[1].offs, inst->movingPrim.tm[0].offs);
    }
    EXPECT_EQ(s.trace(Vector(0, 0, 0), Vector(0, 0, -1), 0.5f).hit, 1);
    s.end();
  }
}
