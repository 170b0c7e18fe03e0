// DefMeshFile: frame selection, the shared voxel cache and its byte ledger,
// velocities, and damaged or hostile files.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "lumo/geometry/ray_hit.h"
#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"
#include "plugins/geometry/base/meshvoxel/mesh_stream_io.h"
#include "plugins/geometry/base/meshvoxel/voxel_tree.h"
#include "tests/plugins/geometry/base/meshvoxel/mesh_fixtures.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;
using namespace meshtest;

namespace {

// A file of `frames` frames of `voxels` voxels; voxel i of frame f is a
// triangle shifted by 10 i + 100 f, with velocities (0, 0, 1 + corner).
std::string makeFile(int frames, int voxels, bool velocities = true) {
  MemMesh mesh;
  TestStream s;
  MeshWriteContext *c = mesh.beginWrite(&s, 0);
  for (int f = 0; f < frames; f++) {
    // The writer already stands in frame 0 after beginWrite, so only the later frames are begun
    // here. A call for f = 0 as well would add a frame and shift the frame numbers the tests rely
    // on.
    if (f) mesh.beginFrame(c);
    for (int i = 0; i < voxels; i++) {
      Soup soup;
      float x = float(10 * i + 100 * f);
      float a[3] = {x, 0, 0}, b[3] = {x + 1, 0, 0}, d[3] = {x, 1, 0};
      addTriangle(soup, a, b, d);
      if (velocities) soup.velocities = {0, 0, 1, 0, 0, 2, 0, 0, 3};
      MeshVoxel v;
      fillVoxel(v, soup);
      // The box reaches z = 3 although the stored triangle lies at z = 0: the third corner has
      // velocity 3 and arrives there at fraction 1.
      MeshBox bx = box(x, 0, 0, x + 1, 1, 3);
      mesh.writeVoxel(&v, &bx, 1, c);
    }
  }
  EXPECT_EQ(mesh.endWrite(c), 1);
  return s.bytes();
}

// Looks the vertex channel up as elements of 12 bytes, three floats each, and puts the element
// count in n. The pointer belongs to the voxel, so it may be used only until the voxel's last
// release.
const float *vertices(const MeshVoxel *v, uint32_t *n) {
  return static_cast<const float *>(v->channelData(MESH_CHANNEL_ID_VERTICES, 12, n));
}

} // namespace

TEST(MeshReader, SetFrameSelectsFrameAndFraction) {
  TestStream s(makeFile(2, 1));
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  // The whole part of the time, rounded down, picks the frame modulo the frame count, and the rest
  // is the fraction. With two frames, 2.5 gives 2 mod 2 = 0 and 0.5, while -0.5 rounds down to -1,
  // which wraps to frame 1 with fraction 0.5.
  struct Case {
    float time;
    int frame;
    float fraction;
  } cases[] = {{2.5f, 0, 0.5f}, {1.25f, 1, 0.25f}, {0, 0, 0}, {1, 1, 0}, {3.75f, 1, 0.75f}, {-0.5f, 1, 0.5f}};
  for (const Case &c : cases) {
    reader.setFrame(c.time);
    EXPECT_EQ(reader.currentFrame(), c.frame) << c.time;
    EXPECT_FLOAT_EQ(reader.frameFraction(), c.fraction) << c.time;
  }
}

TEST(MeshReader, VelocitiesMoveVerticesByTheFraction) {
  TestStream s(makeFile(2, 1));
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  // Corner j has z velocity 1 + j and starts at z = 0, so its expected height is fraction * (1 +
  // j). Time 1.25 is frame 1 at fraction 0.25, hence 0.25, 0.5 and 0.75.
  struct Case {
    float time;
    float z[3];
  } cases[] = {{0.5f, {0.5f, 1.0f, 1.5f}}, {0.0f, {0, 0, 0}}, {1.25f, {0.25f, 0.5f, 0.75f}}};
  for (const Case &c : cases) {
    reader.setFrame(c.time);
    MeshVoxel *v = reader.getVoxel(0, nullptr);
    uint32_t n;
    const float *p = vertices(v, &n);
    ASSERT_EQ(n, 3u);
    for (int j = 0; j < 3; j++) EXPECT_FLOAT_EQ(p[3 * j + 2], c.z[j]) << c.time;
    // The vertices are moved while the voxel is read. Times 0.5 and 0 share frame 0, so without
    // this release the second case would get the cached voxel with the positions of fraction 0.5.
    reader.releaseVoxel(v, nullptr);
  }
  // A velocity channel shorter than the vertex channel moves nothing.
  {
    // Two velocities for three vertices: the channel is ignored as a whole, not applied to the
    // vertices it covers. Otherwise the first vertex would move to z = 0.5 at fraction 0.5.
    MeshVoxel shortVelocities;
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0}, m[6] = {0, 0, 1, 0, 0, 1};
    const int32_t f[3] = {0, 1, 2};
    shortVelocities.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, 3, p);
    shortVelocities.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, 1, f);
    shortVelocities.addChannel(MESH_CHANNEL_ID_VELOCITIES, 0, MESH_CHANNEL_VERTEX, 12, 2, m);
    TestStream block;
    ASSERT_EQ(shortVelocities.writeVoxel(&block), 1);
    block.seekSet(0);
    MeshVoxel back;
    EXPECT_EQ(back.readVoxel(&block, 0.5f), 1);
    uint32_t n;
    const float *q = vertices(&back, &n);
    ASSERT_EQ(n, 3u);
    for (int k = 0; k < 9; k++) EXPECT_EQ(q[k], p[k]);
  }
  // Without a velocity channel the vertices stay as stored.
  TestStream still(makeFile(1, 1, false));
  DefMeshFile other;
  ASSERT_EQ(other.openStream(&still), 1);
  other.setFrame(0.5f);
  MeshVoxel *v = other.getVoxel(0, nullptr);
  uint32_t n;
  EXPECT_EQ(vertices(v, &n)[2], 0.0f);
  other.releaseVoxel(v, nullptr);
}

TEST(MeshReader, SharedVoxelLedger) {
  TestStream s(makeFile(1, 2));
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  // Starting at 1 makes the zeros expected below prove that the calls wrote their byte counts.
  uint64_t first = 1, second = 1, r1 = 1, r2 = 1;
  MeshVoxel *a = reader.getVoxel(0, &first);
  MeshVoxel *b = reader.getVoxel(0, &second);
  EXPECT_EQ(a, b);
  // The first getVoxel reports the voxel, its three channel records and their data: 3 vertices of
  // 12 bytes, 1 face of 12 and 3 velocities of 12. The second finds the voxel loaded and reports
  // 0.
  EXPECT_EQ(first, sizeof(MeshVoxel) + 3 * sizeof(MeshChannel) + 36 + 12 + 36);
  EXPECT_EQ(second, 0u);
  uint64_t treeBytes = a->buildTree(nullptr, 0, 0, 1);
  EXPECT_GT(treeBytes, 0u);
  reader.releaseVoxel(a, &r1);
  EXPECT_EQ(r1, 0u);
  reader.releaseVoxel(b, &r2);
  // Only the release that ends the last use frees anything, and it also counts the tree built
  // since loading. That keeps bytes taken and bytes given back equal, whichever user loaded the
  // voxel or built its tree.
  EXPECT_EQ(r2, first + treeBytes);
  EXPECT_EQ(a->numChannels, 0);
  EXPECT_EQ(a->tree, nullptr);
}

TEST(MeshReader, ReleaseAfterSetFrameCountsDownTheLoadedVoxel) {
  TestStream s(makeFile(2, 1));
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  uint64_t loaded, freed;
  MeshVoxel *v0 = reader.getVoxel(0, &loaded);
  reader.setFrame(1);
  MeshVoxel *v1 = reader.getVoxel(0, nullptr);
  ASSERT_NE(v0, v1);
  // The reader now stands in frame 1, but v0 came from frame 0. The release has to go by the voxel
  // passed in; going by the current frame would count down v1 instead.
  reader.releaseVoxel(v0, &freed);
  EXPECT_EQ(freed, loaded);
  EXPECT_EQ(v0->numChannels, 0);
  EXPECT_GT(v1->numChannels, 0); // the other frame's voxel is still in use
  reader.releaseVoxel(v1, &freed);
  EXPECT_GT(freed, 0u);
}

TEST(MeshReader, SixteenThreadsShareVoxels) {
  const int voxels = 8;
  TestStream s(makeFile(1, voxels));
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  std::map<int64_t, int> blockOf;
  for (int i = 0; i < voxels; i++) blockOf[i] = 0;
  std::vector<uint64_t> offsets;
  {
    std::string b = s.bytes();
    // The eight bytes at offset 11 give the position of the index. There a frame starts with a
    // four-byte voxel count, followed by entries of 36 bytes that each begin with the offset of
    // the voxel's block.
    size_t index = size_t(le64(b, 11));
    for (int i = 0; i < voxels; i++) offsets.push_back(le64(b, index + 4 + 36 * size_t(i)));
  }
  ThreadManager *tm = newThreadManager();
  std::atomic<int64_t> ledger{0};
  std::atomic<int> loads{0};
  std::mutex buildLock;
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; t++)
    threads.emplace_back([&, t] {
      std::mt19937 rng{unsigned(t)};
      std::vector<MeshVoxel *> held;
      for (int step = 0; step < 300; step++) {
        if (held.empty() || rng() % 2) {
          uint64_t bytes;
          MeshVoxel *v = reader.getVoxel(int(rng() % voxels), &bytes);
          // A nonzero byte count marks the one call that read the voxel from the file; users who
          // join a loaded voxel get 0. The sum is compared with the seeks at the end.
          if (bytes) loads++;
          ledger += int64_t(bytes);
          // Everything the voxel holds must be readable while it is held.
          uint32_t n;
          const float *p = vertices(v, &n);
          EXPECT_EQ(n, 3u);
          if (p) {
            EXPECT_GE(p[0], 0.0f);
          }
          if (step % 50 == 0) {
            // Users build a voxel's tree one at a time, as the primitives do.
            std::lock_guard<std::mutex> guard(buildLock);
            // Several threads may ask for the same voxel's tree, but a build that finds one
            // already there returns 0, so its bytes enter the ledger once per load.
            ledger += int64_t(v->buildTree(tm, 0, 0, 1));
          }
          held.push_back(v);
        } else {
          size_t k = rng() % held.size();
          uint64_t bytes;
          reader.releaseVoxel(held[k], &bytes);
          ledger -= int64_t(bytes);
          // The same voxel can be in held several times, once for each getVoxel, so exactly one
          // entry goes with each release.
          held.erase(held.begin() + long(k));
        }
      }
      for (MeshVoxel *v : held) {
        uint64_t bytes;
        reader.releaseVoxel(v, &bytes);
        ledger -= int64_t(bytes);
      }
    });
  // The workers use the thread manager for their tree builds, so they must have ended before it is
  // deleted. Joining also makes the ledger and the load count final.
  for (auto &t : threads) t.join();
  deleteThreadManager(tm);
  EXPECT_EQ(ledger.load(), 0);
  // Each load read its block once: one seek to the block per load.
  int seeks = 0;
  for (int64_t at : s.seeks)
    for (uint64_t o : offsets)
      if (uint64_t(at) == o) seeks++;
  EXPECT_EQ(seeks, loads.load());
  EXPECT_GE(loads.load(), voxels);
}

TEST(MeshReader, OpenFailuresAndIndexEnds) {
  std::string good = makeFile(2, 1);
  size_t index = size_t(le64(good, 11));
  std::string zeroFirst = good;
  put32(zeroFirst, index, 0);
  std::string hugeCount = good;
  put32(hugeCount, index, 0xFFFFFFF0u);
  std::string pastEnd = good;
  for (int i = 0; i < 8; i++) pastEnd[11 + i] = char(0xFF);
  // A count of 0 ends the index, so with it in first place the file opens with no frames. The cut
  // at index + 20 leaves 16 of an entry's 36 bytes and is refused, while index + 40 keeps the
  // count and one whole entry, and the end of the file then serves as the closing zero.
  struct Case {
    const char *name;
    std::string bytes;
    int opened, frames;
  } cases[] = {
      {"good", good, 1, 2},
      {"zero count first", zeroFirst, 1, 0},
      {"count past the end", hugeCount, 0, 0},
      {"index offset past the end", pastEnd, 0, 0},
      {"truncated entry", good.substr(0, index + 20), 0, 0},
      {"one frame no closing zero", good.substr(0, index + 40), 1, 1},
      {"empty", std::string(), 0, 0},
  };
  for (const Case &c : cases) {
    TestStream s(c.bytes);
    DefMeshFile reader;
    EXPECT_EQ(reader.openStream(&s), c.opened) << c.name;
    if (c.opened) {
      EXPECT_EQ(reader.getNumFrames(), c.frames) << c.name;
    }
  }
  DefMeshFile reader;
  EXPECT_EQ(reader.open("/nonexistent/mesh.lmmesh"), 0);
}

namespace {

// The file with its first block cut at `end` and the index moved up behind it.
std::string cutBlock(const std::string &file, size_t end) {
  // The index offset at byte 11 is rewritten, low byte first, to where the index now starts. The
  // entry needs no change, because the block still begins at its old place; this holds for a file
  // with a single block.
  size_t index = size_t(le64(file, 11));
  std::string b = file.substr(0, end) + file.substr(index);
  for (int i = 0; i < 8; i++) b[11 + i] = char(uint64_t(end) >> (8 * i));
  return b;
}

// Loads voxel 0 of a damaged file and reports which channels hold data.
std::string channelsWithData(const std::string &bytes) {
  TestStream s(bytes);
  DefMeshFile reader;
  if (!reader.openStream(&s)) return "refused";
  // A voxel read only in part is still handed out and counted.
  uint64_t loaded = 0, freed = 0;
  MeshVoxel *v = reader.getVoxel(0, &loaded);
  EXPECT_GE(loaded, sizeof(MeshVoxel));
  // One letter per channel, D with data and - without. An empty result means that not even the
  // channel headers were accepted, which differs from "---", where the three channels exist but
  // hold nothing.
  std::string out;
  for (int i = 0; i < v->numChannels; i++) out += v->channels[i].data ? 'D' : '-';
  // Trees over whatever survived must build and answer.
  v->buildTree(nullptr, 1, 0, 1);
  RayHit ray;
  ray.init(Vector(0.2f, 0.2f, -1), Vector(0, 0, 1), 0, 100);
  v->intersectTree(ray, 1);
  // The tree's size has to be taken before the release, which frees the tree together with the
  // channels.
  uint64_t treeBytes = v->tree ? v->tree->memoryUsage() : 0;
  reader.releaseVoxel(v, &freed);
  EXPECT_EQ(freed, loaded + treeBytes);
  return out;
}

} // namespace

TEST(MeshReader, DamagedBlocksLoseThatChannelAndTheLaterOnes) {
  std::string good = makeFile(1, 1);
  // Block at 19: count, 3 headers (vertices, faces, velocities), bodies.
  ASSERT_EQ(le32(good, 19), 3u);
  // The block starts with a four-byte channel count and three headers of 16 bytes, so the first
  // body is at 19 + 4 + 48 = 71. Each body is a four-byte length and that many compressed bytes;
  // behind the third come the checksums, four bytes per channel.
  size_t body0 = 19 + 4 + 48;
  uint32_t len0 = le32(good, body0);
  size_t body1 = body0 + 4 + len0;
  uint32_t len1 = le32(good, body1);
  size_t sums = body1 + 4 + len1 + 4 + le32(good, body1 + 4 + len1);

  auto with = [&](size_t at, uint32_t v) {
    std::string b = good;
    put32(b, at, v);
    return b;
  };
  std::string flipped = good;
  flipped[body1 + 4 + 3] ^= 0x55;
  // Offset 23 + 16 is the header of the faces, the second channel, with the element size first and
  // the count 4 bytes on. Damage to the faces gives "D--": the vertices were complete before it,
  // and the velocities are dropped although their own bytes are intact. The cut at sums + 6 has
  // the same result, since it leaves the first checksum whole and half of the second.
  struct Case {
    const char *name;
    std::string bytes;
    const char *expected;
  } cases[] = {
      {"intact", good, "DDD"},
      {"compressed length past the end", with(body1, 0x7FFFFFFF), "D--"},
      {"stream inflating short", with(23 + 16 + 4, 4), "D--"},       // faces claim 4 elements
      {"huge element count", with(23 + 16 + 4, 0xFFFFFFFFu), "D--"}, // beyond 1032:1
      {"huge element size", with(23 + 16, 0xFFFFFFFFu), "D--"},
      {"corrupt zlib data", flipped, "D--"},
      {"wrong checksum", with(sums + 4, 12345), "D--"},
      {"wrong first checksum", with(sums, 12345), "---"},
      {"channel count past the end", with(19, 0xFFFFFFFFu), ""},
      {"truncated checksums", cutBlock(good, sums + 6), "D--"},
      {"truncated body", cutBlock(good, body1 + 10), "D--"},
      {"truncated headers", cutBlock(good, 30), ""},
  };
  for (const Case &c : cases) EXPECT_EQ(channelsWithData(c.bytes), c.expected) << c.name;
}

TEST(MeshReader, FacesOutsideTheVertexChannelAreLeftOut) {
  MeshVoxel v;
  const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // With three vertices only the first face is valid; the second names vertex 7 and the third
  // vertex -1. The static tree keeps that one face. The moving tree keeps none, as the first face
  // also needs a velocity for vertex 2.
  const int32_t f[9] = {0, 1, 2, 0, 1, 7, -1, 1, 2};
  v.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, 3, p);
  v.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, 3, f);
  // Velocities for the first two vertices only.
  v.addChannel(MESH_CHANNEL_ID_VELOCITIES, 0, MESH_CHANNEL_VERTEX, 12, 2, p);
  v.buildTree(nullptr, 1, 0, 1);
  EXPECT_EQ(v.tree->mbtree.faces.count(), 0);
  MeshVoxel w;
  w.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, 3, p);
  w.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, 3, f);
  w.buildTree(nullptr, 0, 0, 1);
  EXPECT_EQ(w.tree->sdtree.faces.count(), 1);
}

TEST(MeshReader, TruncatedAndFuzzedFilesNeverCrash) {
  std::string good = makeFile(2, 2);
  auto exercise = [](const std::string &bytes) {
    TestStream s(bytes);
    DefMeshFile reader;
    // The result is ignored on purpose of the loops below: they run by the frame and voxel counts
    // the reader reports, whatever the bytes were.
    reader.openStream(&s);
    for (int f = 0; f < reader.getNumFrames(); f++) {
      reader.setFrame(float(f) + 0.5f);
      for (int i = 0; i < reader.getNumVoxels(); i++) {
        MeshVoxel *v = reader.getVoxel(i, nullptr);
        // Odd voxels ask for the moving tree and even ones for the static tree, so damaged data
        // reaches both builds. The ray's time 0.5 lies inside the frame from 0 to 1.
        v->buildTree(nullptr, i % 2, 0, 1);
        RayHit ray;
        ray.init(Vector(0.2f, 0.2f, -1), Vector(0, 0, 1), 0, 100, 0.5f);
        v->intersectTree(ray, 1);
        reader.releaseVoxel(v, nullptr);
      }
    }
  };
  for (size_t n = 0; n < good.size(); n += 3) exercise(good.substr(0, n));
  // The fixed seed gives the same 300 damaged files in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; round++) {
    std::string b = good;
    for (int k = 0; k < 4; k++) b[rng() % b.size()] = char(rng());
    exercise(b);
  }
}
