// A mesh proxy over generated spheres through the core's on-demand ray
// tracing, traced from eight threads under a memory budget that forces
// collapses: the hits equal those of the unlimited run, and the mesh's own
// ledger (bytes loaded less bytes released) ends at 0.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "plugins/geometry/GeomMeshTest/mesh_test.h"
#include "plugins/geometry/base/meshproxy/mesh_file_instance.h"
#include "plugins/geometry/base/meshvoxel/voxel_tree.h"
#include "tests/support/mesh_render_fixture.h"

using namespace meshrender;

namespace {

// Forwards to MeshTest and keeps a byte ledger beside it. Both overrides pass their own local
// counter to the base, so the ledger stays right even when the caller gives a null `bytes`. The
// counters are atomic because the tracing threads load and release voxels at the same time.
class LedgerMesh : public MeshTest {
public:
  MeshVoxel *getVoxel(int i, uint64_t *bytes) override {
    uint64_t b = 0;
    MeshVoxel *v = MeshTest::getVoxel(i, &b);
    loaded += b;
    gets++;
    if (bytes) *bytes = b;
    return v;
  }
  void releaseVoxel(MeshVoxel *voxel, uint64_t *bytes) override {
    uint64_t b = 0;
    // What the voxel primitive's expand added for the tree it had built.
    const uint64_t tree = voxel && voxel->tree ? voxel->tree->memoryUsage() : 0;
    // The tree's size is read before this call, since the voxel and its tree may be gone
    // afterwards.
    MeshTest::releaseVoxel(voxel, &b);
    // A release that reports 0 bytes adds nothing to `released`, so counting its tree would
    // unbalance the sum checked at the end of the test.
    if (b) trees += tree;
    released += b;
    releases++;
    if (bytes) *bytes = b;
  }
  // Loaded plus the trees built on the loaded voxels is what expands took;
  // released is what collapses gave back.
  std::atomic<uint64_t> loaded{0}, released{0}, trees{0};
  std::atomic<int> gets{0}, releases{0};
};

// Places one MeshFileInstance over the test's own mesh every frame.
class ProxyNode : public LumoPlugin, public GeomGenInterface {
public:
  explicit ProxyNode(LumoPluginDesc *d) : LumoPlugin(d) {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_GEOM_GEN) return static_cast<GeomGenInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  void compileGeometry(LumoRenderer *r) override {
    // A single sample at time 0, placed 60 units down -z, where the rays from the origin point.
    const Transform tm(Matrix(1), Vector(0, 0, -60));
    const double t = 0.0;
    // The node is created before the instance exists, so the pointer stays null until traceCloud
    // sets it.
    if (instance) instance->compileGeometry(r, &tm, &t, 1);
  }
  void clearGeometry(LumoRenderer *r) override {
    if (instance) instance->clearGeometry(r);
  }
  int getRenderID(const LumoContext *) override { return 0; }
  int queryMaterialInt(int) override { return 0; }
  MeshFileInstance *instance = nullptr;
};

class ProxyNodeDesc : public LumoPluginDesc {
public:
  uint64_t getPluginID() override { return 0x77F29A61; }
  Plugin *newPlugin(PluginHost *) override { return new ProxyNode(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_GEOM_GEN; }
  const char *getName() override { return "TestProxyNode"; }
};

// A miss is stored as distance 0 with voxel and face -1, so two misses compare equal field by
// field.
struct ProxyHit {
  int hit;
  double distance;
  int voxel;
  int face;
};

std::vector<ProxyHit> traceCloud(uint32_t budgetMegabytes, LedgerMesh &mesh, uint64_t *collapsesSeen) {
  // Declared before the scene and so destroyed after it, because the manager is given this
  // object's address.
  ProxyNodeDesc desc;
  std::vector<ProxyHit> out;
  MeshScene s;
  s.manager->registerPluginDesc(&desc, nullptr);
  auto *node = static_cast<ProxyNode *>(s.manager->newPlugin("TestProxyNode", nullptr, 0));
  EXPECT_NE(node, nullptr);
  if (!node) return out;
  MeshFileInstance inst(&mesh, nullptr, nullptr, nullptr, 0, nullptr, nullptr, Transform(1), 1.0f, 0);
  node->instance = &inst;
  // Matches the eight threads below; each passes its index t into its rays.
  s.sdata->threadCount = 8;
  s.sdata->params.raycaster.dynMemLimit = budgetMegabytes;
  EXPECT_EQ(s.begin(), 1);
  const int side = 40;
  // Sized before the threads start, so they write separate elements without a lock or a
  // reallocation.
  out.resize(size_t(side * side));
  std::vector<std::thread> pool;
  for (int t = 0; t < 8; t++)
    pool.emplace_back([&, t] {
      // Thread t takes rays t, t + 8, t + 16 and so on: 200 of the 1600 each, with no overlap.
      for (int k = t; k < side * side; k += 8) {
        Trace tr;
        tr.rc.renderer = &s.renderer;
        RayHit ray;
        // Column and row run over a 40 by 40 grid: k = 0 gives (-0.3, -0.3, -1), and k = 820 is
        // column 20, row 20, about (0, 0, -1).
        const Vector d(-0.3f + 0.6f * float(k % side) / side, -0.3f + 0.6f * float(k / side) / side, -1.0f);
        ray.init(Vector(0, 0, 0), d, 0.0, 1e18, 0.0f, t);
        tr.hit = findIntersection(tr.rc, ray, ~uint64_t(0));
        out[size_t(k)] = {tr.hit, tr.hit ? tr.rc.hitDistance : 0.0, tr.hit ? tr.rc.hit.particleIndex : -1,
                          tr.hit ? tr.rc.hit.faceIndex : -1};
      }
    });
  for (auto &th : pool) th.join();
  *collapsesSeen = mesh.released.load();
  // The released bytes are read before this point, so releases made during teardown do not pass
  // for collapses forced by the budget.
  s.end();
  s.manager->deletePlugin(node);
  return out;
}

} // namespace

TEST(MeshProxyBudget, CollapsesUnderABudgetKeepTheUnlimitedHits) {
  LedgerMesh full, tight;
  full.setup(120, 3.0f, 24, 50.0f);
  tight.setup(120, 3.0f, 24, 50.0f);
  uint64_t releasedDuring = 0, unused = 0;
  const std::vector<ProxyHit> expect = traceCloud(4000, full, &unused);
  const std::vector<ProxyHit> got = traceCloud(1, tight, &releasedDuring);
  ASSERT_EQ(expect.size(), got.size());
  int hits = 0, mismatches = 0;
  for (size_t i = 0; i < got.size(); i++) {
    hits += expect[i].hit;
    // Distances are compared exactly: a voxel loaded again after a collapse has to give the same
    // bits, not just a close value.
    if (got[i].hit != expect[i].hit || got[i].distance != expect[i].distance || got[i].voxel != expect[i].voxel ||
        got[i].face != expect[i].face)
      mismatches++;
  }
  // Guards against an empty comparison, in which rays that all miss would agree trivially.
  EXPECT_GT(hits, 200);
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(releasedDuring, 0u) << "the budget forced collapses while tracing";
  // Both scenes have ended by now, so each load must have found its release.
  for (LedgerMesh *m : {&full, &tight}) {
    EXPECT_EQ(m->gets.load(), m->releases.load());
    EXPECT_GT(m->released.load(), 0u);
    EXPECT_EQ(m->loaded.load() + m->trees.load(), m->released.load());
  }
}
