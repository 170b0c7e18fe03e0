// The engine's triangle tree on random soups with degenerate and broken faces
// mixed in, checked against an independent double-precision separating-axis
// triangle-box test; its statistics texts, its split and partition rules and
// its life cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plugins/rtengine/RTEngine/tree/sd_face_list.h"
#include "plugins/rtengine/RTEngine/tree/sd_split.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree.h"
#include "tests/support/recording_progress.h"

using namespace LUtils;

namespace {

struct Tri {
  double v[3][3];
};

// Akenine-Moller's test: the triangle and the box (centre c, half sizes h)
// overlap unless one of the 13 axes separates them; touching counts.
bool triangleMeetsBox(const Tri &t, const double c[3], const double h[3]) {
  double a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) a[i][k] = t.v[i][k] - c[k];
  auto separates = [&](const double axis[3]) {
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (int i = 0; i < 3; ++i) {
      const double p = a[i][0] * axis[0] + a[i][1] * axis[1] + a[i][2] * axis[2];
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
    const double r = h[0] * std::fabs(axis[0]) + h[1] * std::fabs(axis[1]) + h[2] * std::fabs(axis[2]);
    return lo > r || hi < -r;
  };
  double e[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) e[i][k] = a[(i + 1) % 3][k] - a[i][k];
  for (int j = 0; j < 3; ++j) {
    double unit[3] = {0, 0, 0};
    unit[j] = 1;
    if (separates(unit)) return false;
    for (int i = 0; i < 3; ++i) {
      const double axis[3] = {unit[1] * e[i][2] - unit[2] * e[i][1], unit[2] * e[i][0] - unit[0] * e[i][2],
                              unit[0] * e[i][1] - unit[1] * e[i][0]};
      if (separates(axis)) return false;
    }
  }
  const double n[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                       e[0][0] * e[1][1] - e[0][1] * e[1][0]};
  return !separates(n);
}

bool triangleMeetsBox(const Tri &t, const SDBox &b, double grow) {
  double c[3], h[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = 0.5 * (double(b.min[k]) + b.max[k]);
    h[k] = 0.5 * (double(b.max[k]) - b.min[k]) + grow;
    if (h[k] < 0) return false;
  }
  return triangleMeetsBox(t, c, h);
}

// A soup in [0, 100]^3: mostly small triangles, some large ones, and
// degenerate and broken faces (repeated and collinear vertices, NaN and
// infinite coordinates) that must not enter the tree.
struct Soup {
  std::vector<SDFaceRecord> records;
  std::vector<bool> valid;
};

Soup makeSoup(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> pos(0.0f, 100.0f), dir(-1.0f, 1.0f), pick(0.0f, 1.0f);
  Soup s;
  for (int i = 0; i < n; ++i) {
    SDFaceRecord r;
    r.tag = i + 1;
    const float size = pick(random) < 0.005f ? 40.0f : 2.0f;
    const float c[3] = {pos(random), pos(random), pos(random)};
    for (int v = 0; v < 3; ++v)
      for (int k = 0; k < 3; ++k) r.vertices[3 * v + k] = c[k] + size * dir(random);
    bool ok = true;
    const float kind = pick(random);
    if (n > 3 && kind < 0.01f) {
      for (int k = 0; k < 3; ++k) r.vertices[3 + k] = r.vertices[k]; // a repeated vertex
      ok = false;
    } else if (n > 3 && kind < 0.02f) {
      // Collinear, exactly: whole coordinates along one axis.
      const float x = std::floor(c[0]), y = std::floor(c[1]), z = std::floor(c[2]);
      const float line[9] = {x, y, z, x + 1, y, z, x + 3, y, z};
      std::copy(line, line + 9, r.vertices);
      ok = false;
    } else if (n > 3 && kind < 0.03f) {
      r.vertices[4] = std::numeric_limits<float>::quiet_NaN();
      ok = false;
    } else if (n > 3 && kind < 0.035f) {
      r.vertices[8] = std::numeric_limits<float>::infinity();
      ok = false;
    }
    s.records.push_back(r);
    s.valid.push_back(ok);
  }
  return s;
}

SDBox boxOfRecord(const SDFaceRecord &r) {
  SDBox b;
  for (int v = 0; v < 3; ++v) b.grow(Vector(r.vertices[3 * v], r.vertices[3 * v + 1], r.vertices[3 * v + 2]));
  return b;
}

Tri triOf(const SDFaceRecord &r) {
  Tri t;
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 3; ++k) t.v[v][k] = r.vertices[3 * v + k];
  return t;
}

struct Walk {
  int leaves = 0, emptyLeaves = 0, innerOnX = 0;
  int64_t entries = 0;
  std::vector<std::pair<SDBox, const SDTreeNode *>> leafBoxes;
};

void walk(const SDTree &tree, const SDTreeNode *node, const SDBox &box, Walk &w) {
  if (node->isLeaf()) {
    if (node->faceCount() == 0) {
      EXPECT_EQ(node->word1, 3u);
      w.emptyLeaves++;
    } else {
      w.leaves++;
      w.entries += node->faceCount();
      w.leafBoxes.push_back({box, node});
    }
    return;
  }
  const int a = node->axis();
  if (a == 0) w.innerOnX++;
  SDBox lower = box, upper = box;
  lower.max[a] = upper.min[a] = node->split();
  walk(tree, tree.node(node->index()), lower, w);
  walk(tree, tree.node(node->index() + 1), upper, w);
}

// The leaves whose box, shrunk by eps, the triangle meets.
void leavesMeeting(const SDTree &tree, const SDTreeNode *node, const SDBox &box, const Tri &t, double eps,
                   std::vector<const SDTreeNode *> &out) {
  if (!triangleMeetsBox(t, box, -eps)) return;
  if (node->isLeaf()) {
    out.push_back(node);
    return;
  }
  const int a = node->axis();
  SDBox lower = box, upper = box;
  lower.max[a] = upper.min[a] = node->split();
  leavesMeeting(tree, tree.node(node->index()), lower, t, eps, out);
  leavesMeeting(tree, tree.node(node->index() + 1), upper, t, eps, out);
}

std::string messageValue(const RecordingProgress &p, const std::string &prefix) {
  for (const auto &m : p.messages)
    if (m.text.rfind(prefix, 0) == 0) return m.text.substr(prefix.size());
  return "";
}

TEST(SDTreeBuild, RandomSoupsKeepEveryFaceWhereItMeetsALeaf) {
  const int sizes[] = {1, 2, 3, 10, 100, 1000, 10000, 100000};
  int emptyLeavesSeen = 0;
  for (int n : sizes) {
    SCOPED_TRACE(n);
    const Soup soup = makeSoup(n, unsigned(n) * 7919u);
    SDTree tree;
    std::vector<const SDFace *> stored;
    for (size_t i = 0; i < soup.records.size(); ++i) {
      const SDFace *f = tree.addFace(soup.records[i]);
      EXPECT_EQ(f != nullptr, bool(soup.valid[i])) << i;
      if (f) stored.push_back(f);
    }
    RecordingProgress progress;
    tree.buildTree(&progress, nullptr, 1);
    ASSERT_NE(tree.rootNode(), nullptr);
    Walk w;
    walk(tree, tree.rootNode(), tree.sceneBox, w);
    emptyLeavesSeen += w.emptyLeaves;
    EXPECT_EQ(w.entries, tree.treeFaceCount());
    EXPECT_EQ(messageValue(progress, "Number of tree leafs: "), std::to_string(w.leaves) + "\n");
    EXPECT_EQ(messageValue(progress, "Number of tree faces: "), std::to_string(tree.treeFaceCount()) + "\n");
    EXPECT_EQ(messageValue(progress, "Total number of faces stored: "), std::to_string(stored.size()) + "\n");

    // Faces by tag (tags are the soup index + 1). A face kept in a leaf has
    // a box that meets the leaf's; the box of its part there is the whole
    // face's clip at the last cut within the boxes of the cuts before, so
    // the face itself may pass the leaf by (see ClippedPartsKeepConservativeBoxes).
    const double eps = 1e-3;
    std::vector<std::vector<const SDTreeNode *>> leavesOfFace(soup.records.size());
    int boxApart = 0;
    for (const auto &leaf : w.leafBoxes) {
      const SDTreeNode *node = leaf.second;
      for (uint32_t i = 0; i < node->faceCount(); ++i) {
        const SDFace *f = tree.leafFaces()[node->index() + i];
        const size_t index = size_t(f->tag - 1);
        ASSERT_LT(index, soup.records.size());
        ASSERT_TRUE(soup.valid[index]) << "a dropped face in a leaf";
        leavesOfFace[index].push_back(node);
        const SDBox faceBox = boxOfRecord(soup.records[index]);
        for (int a = 0; a < 3; ++a)
          boxApart += faceBox.min[a] > leaf.first.max[a] + eps || faceBox.max[a] < leaf.first.min[a] - eps;
      }
    }
    EXPECT_EQ(boxApart, 0);
    // Every valid face is in one leaf at least, and in every leaf whose
    // inside it meets (a sample of the largest soup).
    const size_t stride = soup.records.size() / 3000 + 1;
    int missing = 0, homeless = 0;
    for (size_t i = 0; i < soup.records.size(); ++i) {
      if (!soup.valid[i]) continue;
      homeless += leavesOfFace[i].empty();
      if (i % stride) continue;
      std::vector<const SDTreeNode *> meets;
      leavesMeeting(tree, tree.rootNode(), tree.sceneBox, triOf(soup.records[i]), eps, meets);
      const std::vector<const SDTreeNode *> &in = leavesOfFace[i];
      for (const SDTreeNode *leaf : meets) missing += std::find(in.begin(), in.end(), leaf) == in.end();
    }
    EXPECT_EQ(homeless, 0);
    EXPECT_EQ(missing, 0);
  }
  EXPECT_GT(emptyLeavesSeen, 0);
}

TEST(SDTreeBuild, OneFaceMakesARootLeaf) {
  SDTree tree;
  SDFaceRecord r;
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::copy(v, v + 9, r.vertices);
  ASSERT_NE(tree.addFace(r), nullptr);
  RecordingProgress progress;
  tree.buildTree(&progress, nullptr, 1);
  ASSERT_NE(tree.rootNode(), nullptr);
  EXPECT_TRUE(tree.rootNode()->isLeaf());
  EXPECT_EQ(tree.rootNode()->faceCount(), 1u);
  const std::vector<std::string> info = progress.at(MSG_INFO);
  const std::vector<std::string> expected = {"SDTree statistics:\n",      "Total number of faces stored: 1\n",
                                             "Max tree depth: 0\n",       "Average tree depth: 0\n",
                                             "Number of tree nodes: 1\n", "Number of tree faces: 1\n",
                                             "Number of tree leafs: 1\n", "Average faces/leaf: 1\n"};
  ASSERT_GE(info.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + long(expected.size())), expected);
  EXPECT_EQ(info.back().rfind("Memory usage: ", 0), 0u);
  EXPECT_EQ(info.back().substr(info.back().size() - 4), " MB\n");
  // The edges replaced the second and third vertex.
  const SDFace *f = tree.leafFaces()[0];
  EXPECT_EQ(f->e1, Vector(1, 0, 0));
  EXPECT_EQ(f->e2, Vector(0, 1, 0));
  Vector n;
  EXPECT_EQ(const_cast<SDFace *>(f)->getGeomNormal(n, RayHit()), Vector(0, 0, 1));
}

TEST(SDTreeBuild, NoFacesNoTreeAndNoMessage) {
  SDTree tree;
  RecordingProgress progress;
  tree.buildTree(&progress, nullptr, 2);
  EXPECT_EQ(tree.rootNode(), nullptr);
  EXPECT_TRUE(progress.messages.empty());
  SDFaceRecord flat; // all zero: degenerate
  EXPECT_EQ(tree.addFace(flat), nullptr);
  tree.buildTree(&progress, nullptr, 2);
  EXPECT_EQ(tree.rootNode(), nullptr);
  EXPECT_TRUE(progress.messages.empty());
  tree.buildTree(nullptr, nullptr, 0);
  EXPECT_EQ(tree.rootNode(), nullptr);
}

TEST(SDTreeBuild, FacesInOnePlaneOfXAreNeverSplitOnX) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> pos(0.0f, 50.0f), d(-1.0f, 1.0f);
  SDTree tree;
  for (int i = 0; i < 3000; ++i) {
    SDFaceRecord r;
    r.tag = i + 1;
    const float y = pos(random), z = pos(random);
    const float v[9] = {5, y, z, 5, y + d(random), z + d(random), 5, y + d(random), z + d(random)};
    std::copy(v, v + 9, r.vertices);
    tree.addFace(r);
  }
  tree.buildTree(nullptr, nullptr, 1);
  ASSERT_NE(tree.rootNode(), nullptr);
  Walk w;
  walk(tree, tree.rootNode(), tree.sceneBox, w);
  EXPECT_GT(w.leaves, 1);
  EXPECT_EQ(w.innerOnX, 0);
}

TEST(SDTreeBuild, FacePreparationStopsAtTheNextPollAfterAnAbort) {
  // The preparation looks for an abort whenever the faces left are a
  // multiple of 5000: the first look comes with 10000 left.
  class AbortingProgress : public RecordingProgress {
  public:
    int CheckForAbort() override { return 1; }
  } progress;
  const Soup soup = makeSoup(12000, 5);
  SDTree tree;
  int added = 0;
  for (const SDFaceRecord &r : soup.records) added += tree.addFace(r) != nullptr;
  tree.buildTree(&progress, nullptr, 1);
  ASSERT_NE(tree.rootNode(), nullptr);
  Walk w;
  walk(tree, tree.rootNode(), tree.sceneBox, w);
  std::set<int> tags;
  for (int i = 0; i < tree.treeFaceCount(); ++i) tags.insert(tree.leafFaces()[i]->tag);
  EXPECT_EQ(int(tags.size()), added - 10000);
  EXPECT_EQ(messageValue(progress, "Total number of faces stored: "), std::to_string(added) + "\n");
}

TEST(SDTreeBuild, ResetKeepsTheFacesFreeAllDoesNot) {
  const Soup soup = makeSoup(500, 9);
  SDTree tree;
  for (const SDFaceRecord &r : soup.records) tree.addFace(r);
  const int stored = tree.storedFaces();
  tree.buildTree(nullptr, nullptr, 3);
  EXPECT_EQ(tree.contextCount(), 3);
  const uint64_t built = tree.memoryUsage();
  EXPECT_GT(built, uint64_t(stored) * sizeof(SDFace));
  EXPECT_GT(tree.nodeCount(), 1u);
  tree.reset();
  EXPECT_EQ(tree.rootNode(), nullptr);
  EXPECT_EQ(tree.treeFaceCount(), 0);
  EXPECT_EQ(tree.nodeCount(), 0u);
  EXPECT_EQ(tree.storedFaces(), stored);
  EXPECT_FALSE(tree.sceneBox.valid());
  EXPECT_LT(tree.memoryUsage(), built);
  tree.freeAll();
  EXPECT_EQ(tree.storedFaces(), 0);
  EXPECT_EQ(tree.memoryUsage(), uint64_t(3) * sizeof(SDThreadContext));
}

TEST(SDTreeSplit, LeafThresholdGrowsQuadraticallyPastHalfTheMaximumLevel) {
  const struct {
    int level, maxLevel;
    float factor;
    int threshold;
  } cases[] = {{0, 60, 2.0f, 1},   {5, 60, 2.0f, 11},   {29, 60, 2.0f, 59},
               {30, 60, 1.0f, 31}, {40, 60, 1.0f, 441}, {60, 60, 2.0f, 3721}};
  for (const auto &c : cases) EXPECT_EQ(leafThreshold(c.level, c.maxLevel, c.factor), c.threshold) << c.level;
}

SDFace faceOf(const float v[9]) {
  SDFace f;
  f.p0 = Vector(v[0], v[1], v[2]);
  f.e1 = Vector(v[3] - v[0], v[4] - v[1], v[5] - v[2]);
  f.e2 = Vector(v[6] - v[0], v[7] - v[1], v[8] - v[2]);
  return f;
}

SDBox boxOf(const float v[9]) {
  SDBox b;
  for (int i = 0; i < 3; ++i) b.grow(Vector(v[3 * i], v[3 * i + 1], v[3 * i + 2]));
  return b;
}

TEST(SDTreeSplit, PartitionByPlane) {
  const float inPlane[9] = {2, 0, 0, 2, 1, 0, 2, 0, 1};
  const float below[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float above[9] = {3, 0, 0, 4, 0, 0, 3, 1, 0};
  const float across[9] = {0, 0, 0, 4, 0, 0, 0, 4, 0};
  SDFace faces[4] = {faceOf(inPlane), faceOf(below), faceOf(above), faceOf(across)};
  const float *verts[4] = {inPlane, below, above, across};
  SDFaceList list, right;
  ASSERT_TRUE(list.reserve(4));
  ASSERT_TRUE(right.reserve(8));
  for (int i = 0; i < 4; ++i) list.set(i, boxOf(verts[i]), &faces[i]);
  list.count = 4;
  // The list is compacted in place, as a first child's list is.
  const SDPartition p = partitionFaces(list, 0, 4, 0, 2.0f, list, right);
  ASSERT_EQ(p.left, 3);
  ASSERT_EQ(p.right, 2);
  EXPECT_EQ(list.faces[0], &faces[0]); // in the plane: the first child only
  EXPECT_EQ(list.faces[1], &faces[1]);
  EXPECT_EQ(list.faces[2], &faces[3]);
  EXPECT_EQ(right.faces[0], &faces[2]);
  EXPECT_EQ(right.faces[1], &faces[3]);
  // The straddling face keeps the box of its own part on each side.
  const SDBox lower = list.box(2), upper = right.box(1);
  EXPECT_EQ(lower.min[0], 0.0f);
  EXPECT_EQ(lower.max[0], 2.0f);
  EXPECT_EQ(lower.max[1], 4.0f);
  EXPECT_EQ(upper.min[0], 2.0f);
  EXPECT_EQ(upper.max[0], 4.0f);
  EXPECT_EQ(upper.max[1], 2.0f);
  EXPECT_EQ(p.leftBox.max[0], 2.0f);
  EXPECT_EQ(p.rightBox.min[0], 2.0f);
  EXPECT_EQ(p.rightBox.max[0], 4.0f);
}

// A face cut three times keeps, for each part, the box of the whole face's
// clip at the latest cut within the box it had: the face in the plane
// z = x + y, cut at x = 6, y = 3 and z = 8, keeps a part in the node
// x >= 6, y >= 3, z <= 8 that it does not meet (there z >= 9).
TEST(SDTreeSplit, ClippedPartsKeepConservativeBoxes) {
  const float v[9] = {0, 0, 0, 10, 0, 10, 0, 10, 10};
  SDFace face = faceOf(v);
  SDFaceList a, b, c, scratch;
  for (SDFaceList *l : {&a, &b, &c, &scratch}) ASSERT_TRUE(l->reserve(4));
  a.set(0, boxOf(v), &face);
  a.count = 1;
  partitionFaces(a, 0, 1, 0, 6.0f, scratch, b); // b: the part at x >= 6
  ASSERT_EQ(b.count, 1);
  partitionFaces(b, 0, 1, 1, 3.0f, scratch, c); // c: then at y >= 3
  ASSERT_EQ(c.count, 1);
  const SDPartition last = partitionFaces(c, 0, 1, 2, 8.0f, scratch, b); // scratch: z <= 8
  ASSERT_EQ(last.left, 1);
  EXPECT_EQ(scratch.faces[0], &face);
  const SDBox part = scratch.box(0);
  EXPECT_EQ(part.min[0], 6.0f);
  EXPECT_EQ(part.max[0], 7.0f);
  EXPECT_EQ(part.min[1], 3.0f);
  EXPECT_EQ(part.max[1], 4.0f);
  EXPECT_EQ(part.max[2], 8.0f);
  Tri t;
  for (int i = 0; i < 9; ++i) t.v[i / 3][i % 3] = v[i];
  SDBox node;
  node.grow(Vector(6, 3, 0));
  node.grow(Vector(10, 10, 8));
  EXPECT_FALSE(triangleMeetsBox(t, node, 0.0));
}

TEST(SDTreeSplit, FilledBoxesAreCutAtTheCentreEmptySpaceAtTheEdge) {
  // Faces spanning the node box on every axis: no empty-space cut.
  const float big[9] = {0, 0, 0, 10, 10, 0, 0, 10, 10};
  const float big2[9] = {10, 0, 10, 0, 10, 10, 10, 10, 0};
  SDFace faces[2] = {faceOf(big), faceOf(big2)};
  SDFaceList list;
  ASSERT_TRUE(list.reserve(2));
  list.set(0, boxOf(big), &faces[0]);
  list.set(1, boxOf(big2), &faces[1]);
  list.count = 2;
  SDBox box;
  box.grow(Vector(0, 0, 0));
  box.grow(Vector(10, 10, 10));
  SDSplit s = findSplit(box, box, 3, list, 0, 2);
  EXPECT_EQ(s.axis, 2); // equal centre cuts: the last axis tried wins
  EXPECT_EQ(s.position, 5.0f);
  EXPECT_EQ(s.newLevel, 4);
  // The same faces in a node ten times as deep on z: the empty space above
  // them goes first, at the edge of the faces, and the level stays.
  SDBox deep = box;
  deep.max[2] = 100.0f;
  s = findSplit(deep, box, 3, list, 0, 2);
  EXPECT_EQ(s.axis, 2);
  EXPECT_EQ(s.position, 10.0f);
  EXPECT_EQ(s.newLevel, 3);
  EXPECT_EQ(s.left, 2);
  EXPECT_EQ(s.right, 0);
}

// Two faces either side of x = 1 in the node [0, 2]^3, both spanning z and
// reaching y = top. The centre cut on x costs 1 * 8 + 1 * 8 = 16; the cut
// above the faces on y costs 2 * ((2 + top) * 2 + top * 2), 16 as well at
// top 1: an empty-space cut must be strictly cheaper, so x keeps the split.
// At top 0.9 it costs 15.2 and takes the split without a new level.
TEST(SDTreeSplit, AnEmptySpaceCutMustBeStrictlyCheaper) {
  const struct {
    float top;
    int axis;
    float position;
    int newLevel;
    int64_t left, right;
  } cases[] = {{1.0f, 0, 1.0f, 6, 1, 1}, {0.9f, 1, 0.9f, 5, 2, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.top);
    const float lower[9] = {0, 0, 0, 0.5f, c.top, 0, 0, 0, 2};
    const float upper[9] = {1.5f, 0, 0, 2, c.top, 0, 1.5f, 0, 2};
    SDFace faces[2] = {faceOf(lower), faceOf(upper)};
    SDFaceList list;
    ASSERT_TRUE(list.reserve(2));
    list.set(0, boxOf(lower), &faces[0]);
    list.set(1, boxOf(upper), &faces[1]);
    list.count = 2;
    SDBox node, faceBox = boxOf(lower);
    node.grow(Vector(0, 0, 0));
    node.grow(Vector(2, 2, 2));
    faceBox.grow(boxOf(upper));
    const SDSplit s = findSplit(node, faceBox, 5, list, 0, 2);
    EXPECT_EQ(s.axis, c.axis);
    EXPECT_EQ(s.position, c.position);
    EXPECT_EQ(s.newLevel, c.newLevel);
    EXPECT_EQ(s.left, c.left);
    EXPECT_EQ(s.right, c.right);
  }
}

} // namespace
