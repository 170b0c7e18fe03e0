// Mesh file layout, header recognition, the writers and their failures, read
// back through DefMeshFile.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"
#include "plugins/geometry/base/meshvoxel/mesh_stream_io.h"
#include "tests/plugins/geometry/base/meshvoxel/mesh_fixtures.h"
#include "tests/support/test_files.h"

using namespace LUtils;
using namespace meshtest;
using LumoTest::readFile;

namespace {

// One voxel: a single triangle with a velocity per corner.
void fillTriangle(MeshVoxel &v, float shift) {
  // A shift of 5 gives the corners (5,0,0), (6,0,0) and (5,1,0). Velocities point along z with
  // lengths 1, 2 and 3, and their presence makes fillVoxel add a third channel.
  Soup s;
  float a[3] = {shift, 0, 0}, b[3] = {shift + 1, 0, 0}, c[3] = {shift, 1, 0};
  addTriangle(s, a, b, c);
  s.velocities = {0, 0, 1, 0, 0, 2, 0, 0, 3};
  fillVoxel(v, s);
}

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the X's in place and returns the same buffer, so this has to be a writable
    // array; `path` then keeps a copy.
    char t[] = "/tmp/meshvoxel_test_XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

} // namespace

// The sum adds the five header fields, then the data as 32-bit words, then the leftover bytes one
// at a time. The first case is 1 + 3 + 16 + 1 + 2 + 3 = 26, its three bytes being too few for a
// word. The last one wraps: 18 + 0xFFFFFFFF leaves 17.
TEST(MeshChecksum, SumsHeaderWordsAndTrailingBytes) {
  struct Case {
    uint32_t size, count;
    uint16_t id, dep;
    uint32_t flags;
    std::vector<uint8_t> data;
    uint32_t expected;
  } cases[] = {
      {1, 3, 0, 0, 0x10, {1, 2, 3}, 26},
      // Two whole words and no single bytes.
      {8, 1, 7, 2, 0x11, {1, 0, 0, 0, 0, 1, 0, 0}, 8 + 1 + 7 + 2 + 0x11 + 1 + 256},
      // One word and two bytes; words are little-endian and wrap at 2^32.
      {6, 1, 0, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 5, 6}, uint32_t(6 + 1 + 0xFFFFFFFFu + 5 + 6)},
  };
  for (const Case &c : cases) {
    MeshChannel ch;
    ch.elementSize = c.size;
    ch.numElements = c.count;
    ch.channelId = c.id;
    ch.depChannelId = c.dep;
    ch.flags = c.flags;
    EXPECT_EQ(meshChannelChecksum(ch, c.data.data()), c.expected) << c.size;
  }
}

TEST(MeshHeader, RecognisesBothFormsAndRefusesTheRest) {
  // Builds a 19-byte header: seven magic bytes, a 32-bit version at 7 and a 64-bit index offset at
  // 11. The four zeros only make room, as put32 overwrites bytes that already exist.
  auto current = [](uint32_t version) {
    std::string h("lmmesh\0", 7);
    h.append(4, '\0');
    put32(h, 7, version);
    h.append("\x13\0\0\0\0\0\0\0", 8);
    return h;
  };
  // `field` is the position of the index offset inside the header: 11 after magic and version, 4
  // in the old form, which has no version.
  struct Case {
    const char *name;
    std::string bytes;
    bool accepted;
    int64_t field;
  } cases[] = {
      {"current 4096", current(4096), true, 11},
      {"older version", current(1), true, 11},
      {"version 4097", current(4097), false, 0},
      {"old form", std::string("lumo") + std::string("\x13\0\0\0\0\0\0\0", 8), true, 4},
      {"magic without zero", std::string("lmmeshX") + current(4096).substr(7), false, 0},
      {"other first byte", std::string("Lmmesh\0", 7) + current(4096).substr(7), false, 0},
      {"short magic", std::string("lmme"), false, 0},
      {"short version", current(4096).substr(0, 9), false, 0},
      {"short offset", current(4096).substr(0, 15), false, 0},
      {"old form short offset", std::string("lumo\x13\0", 6), false, 0},
  };
  for (const Case &c : cases) {
    TestStream s(c.bytes);
    MeshStreamReader in(&s);
    int64_t field = 0;
    uint64_t offset = 0;
    EXPECT_EQ(readMeshHeader(in, &field, &offset), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(field, c.field) << c.name;
      // Both forms carry 0x13 = 19 as their offset, so the value is the same although it is read
      // from different positions.
      EXPECT_EQ(offset, 19u) << c.name;
    }
  }
}

TEST(MeshWriter, EmptyMeshIsHeaderAndZeroCount) {
  MemMesh mesh;
  TestStream s;
  ASSERT_EQ(mesh.writeMesh(&s), 1);
  std::string b = s.bytes();
  ASSERT_EQ(b.size(), 23u);
  EXPECT_EQ(b.substr(0, 7), std::string("lmmesh\0", 7));
  EXPECT_EQ(le32(b, 7), 4096u);
  // The index follows the 19 header bytes directly, and its zero count takes the remaining 4 of
  // the 23.
  EXPECT_EQ(le64(b, 11), 19u);
  EXPECT_EQ(le32(b, 19), 0u);
  EXPECT_EQ(s.tell(), 19); // left at the end of the header
  DefMeshFile reader;
  s.seekSet(0);
  EXPECT_EQ(reader.openStream(&s), 1);
  EXPECT_EQ(reader.getNumFrames(), 0);
  EXPECT_EQ(reader.getNumVoxels(), 0);
  // With no frame there is no voxel 0, and the reader answers null.
  EXPECT_EQ(reader.getVoxel(0, nullptr), nullptr);
}

TEST(MeshWriter, SameVoxelTwiceGivesSameBlockAndMarksChannelsCompressed) {
  MeshVoxel v;
  fillTriangle(v, 0);
  TestStream a, b;
  ASSERT_EQ(v.writeVoxel(&a), 1);
  for (int i = 0; i < v.numChannels; i++) EXPECT_TRUE(v.channels[i].flags & MESH_CHANNEL_COMPRESSED);
  // The first write set the compressed flag on the voxel's own channels, so this one starts from
  // different flags and still has to give the same bytes.
  ASSERT_EQ(v.writeVoxel(&b), 1);
  EXPECT_EQ(a.bytes(), b.bytes());
}

TEST(MeshWriter, BoundingBoxIsUnionOfVoxelBoxes) {
  MemMesh mesh;
  // Without voxels the box is inverted, minimum above maximum, so a union with any ordinary box
  // yields that box.
  EXPECT_EQ(mesh.getBBox().pmin[0], 1e20f);
  EXPECT_EQ(mesh.getBBox().pmax[0], -1e20f);
  mesh.add(box(0, 0, 0, 1, 1, 1), 1);
  mesh.add(box(-1, 2, 0, 0, 3, 5), 1);
  MeshBox b = mesh.getBBox();
  // Minimum corner first, then maximum. In x the boxes 0..1 and -1..0 join to -1..1, in y 0..1 and
  // 2..3 to 0..3.
  const float expected[6] = {-1, 0, 0, 1, 3, 5};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(b.pmin[k], expected[k]);
    EXPECT_EQ(b.pmax[k], expected[k + 3]);
  }
}

TEST(MeshWriter, OneFrameFileReadsBack) {
  MemMesh mesh;
  fillTriangle(mesh.add(box(0, 0, 0, 1, 1, 0), 1), 0);
  fillTriangle(mesh.add(box(5, 0, 0, 6, 1, 0), 3), 5);
  TestStream s;
  ASSERT_EQ(mesh.writeMesh(&s), 1);
  // Writing takes each voxel from the mesh once and gives it back.
  EXPECT_EQ(mesh.loads, 2);
  EXPECT_EQ(mesh.releases, 2);
  std::string b = s.bytes();
  uint64_t index = le64(b, 11);
  EXPECT_EQ(le32(b, size_t(index)), 2u);
  EXPECT_EQ(b.size(), index + 4 + 2 * 36); // no closing zero
  // An index entry is 36 bytes long and starts with the 64-bit offset of its voxel block; the
  // first block lies right behind the header.
  EXPECT_EQ(le64(b, size_t(index) + 4), 19u);

  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  ASSERT_EQ(reader.getNumFrames(), 1);
  ASSERT_EQ(reader.getNumVoxels(), 2);
  EXPECT_EQ(reader.getVoxelFlags(1), 3);
  EXPECT_EQ(reader.getVoxelBBox(1).pmin[0], 5.0f);
  MeshVoxel *v = reader.getVoxel(1, nullptr);
  uint32_t n;
  auto *p = static_cast<const float *>(v->channelData(MESH_CHANNEL_ID_VERTICES, 12, &n));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(n, 3u);
  // Element 3 is the x of the second vertex, shift + 1 = 6, which shows that voxel 1 was read and
  // not voxel 0.
  EXPECT_EQ(p[3], 6.0f);
  reader.releaseVoxel(v, nullptr);
}

TEST(MeshWriter, MultiFrameIndexAndAppend) {
  MemMesh mesh;
  MeshVoxel v;
  fillTriangle(v, 0);
  MeshBox b = box(0, 0, 0, 1, 1, 0);
  TestStream s;
  // beginWrite opens the first frame itself, so beginFrame is called only ahead of the second.
  MeshWriteContext *c = mesh.beginWrite(&s, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(mesh.writeVoxel(&v, &b, 1, c), 1);
  EXPECT_EQ(mesh.writeVoxel(&v, &b, 1, c), 1);
  EXPECT_EQ(mesh.beginFrame(c), 1);
  EXPECT_EQ(mesh.writeVoxel(&v, &b, 1, c), 1);
  EXPECT_EQ(mesh.writeVoxel(&v, &b, 1, c), 1);
  ASSERT_EQ(mesh.endWrite(c), 1);
  std::string bytes = s.bytes();
  size_t index = size_t(le64(bytes, 11));
  EXPECT_EQ(le32(bytes, index), 2u);
  // Each frame is a 4-byte count and two 36-byte entries. The second count therefore sits at 4 +
  // 72 = 76, the closing zero at 2 * 76 = 152, and the index ends at 156.
  EXPECT_EQ(le32(bytes, index + 4 + 72), 2u);
  EXPECT_EQ(le32(bytes, index + 8 + 144), 0u);
  EXPECT_EQ(bytes.size(), index + 12 + 144);

  // Appending after a closing zero starts a new frame.
  c = mesh.beginWrite(&s, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(mesh.writeVoxel(&v, &b, 1, c), 1);
  ASSERT_EQ(mesh.endWrite(c), 1);
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  ASSERT_EQ(reader.getNumFrames(), 3);
  // Frames count from 0, so this is the appended one, behind the two already in the file.
  reader.setFrame(2);
  EXPECT_EQ(reader.getNumVoxels(), 1);
  MeshVoxel *got = reader.getVoxel(0, nullptr);
  EXPECT_NE(got->getChannel(MESH_CHANNEL_ID_FACES)->data, nullptr);
  reader.releaseVoxel(got, nullptr);
}

TEST(MeshWriter, AppendToOneFrameFileExtendsItsFrame) {
  MemMesh mesh;
  fillTriangle(mesh.add(box(0, 0, 0, 1, 1, 0), 1), 0);
  TestStream s;
  ASSERT_EQ(mesh.writeMesh(&s), 1);
  // A one-frame file has no closing zero, so its frame is still open and the new voxel joins it,
  // unlike the append to a multi-frame file above.
  MeshWriteContext *c = mesh.beginWrite(&s, 1);
  ASSERT_NE(c, nullptr);
  MeshBox b = box(2, 0, 0, 3, 1, 0);
  // The same voxel is written again under another box. The 2.0 read back below can only come from
  // the box given here, as the vertices span x = 0 to 1.
  EXPECT_EQ(mesh.writeVoxel(mesh.voxels[0].voxel.get(), &b, 1, c), 1);
  ASSERT_EQ(mesh.endWrite(c), 1);
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  EXPECT_EQ(reader.getNumFrames(), 1);
  EXPECT_EQ(reader.getNumVoxels(), 2);
  EXPECT_EQ(reader.getVoxelBBox(1).pmin[0], 2.0f);
}

TEST(MeshWriter, EmptyFrameEndsTheIndexForReaders) {
  MemMesh mesh;
  MeshVoxel v;
  fillTriangle(v, 0);
  MeshBox b = box(0, 0, 0, 1, 1, 0);
  TestStream s;
  MeshWriteContext *c = mesh.beginWrite(&s, 0);
  mesh.writeVoxel(&v, &b, 1, c);
  mesh.beginFrame(c);
  // The second call in a row leaves a frame with count 0. Readers take a zero count as the end of
  // the index, so the voxel written after it is not reached and one frame remains.
  mesh.beginFrame(c);
  mesh.writeVoxel(&v, &b, 1, c);
  ASSERT_EQ(mesh.endWrite(c), 1);
  DefMeshFile reader;
  ASSERT_EQ(reader.openStream(&s), 1);
  EXPECT_EQ(reader.getNumFrames(), 1);
}

TEST(MeshWriter, FailedWritesReportFailure) {
  MemMesh mesh;
  fillTriangle(mesh.add(box(0, 0, 0, 1, 1, 0), 1), 0);
  TestStream whole;
  ASSERT_EQ(mesh.writeMesh(&whole), 1);
  // With one voxel the index takes 4 + 36 = 40 bytes, so the budget size - 40 below covers just
  // the header and the block, and size - 1 is one byte short of the file.
  int64_t size = whole.getSize();
  // Every budget short of the whole file fails somewhere: header, block,
  // index or the patched offset.
  for (int64_t budget : {int64_t(0), int64_t(10), int64_t(19), int64_t(30), size - 40, size - 1}) {
    TestStream s;
    // The stream refuses a write that does not fit as a whole, so no partial write happens.
    s.writeBudget = budget;
    EXPECT_EQ(mesh.writeMesh(&s), 0) << budget;
  }
  MeshVoxel v;
  fillTriangle(v, 0);
  MeshBox b = box(0, 0, 0, 1, 1, 0);
  TestStream s;
  MeshWriteContext *c = mesh.beginWrite(&s, 0);
  ASSERT_NE(c, nullptr);
  s.writeBudget = 20;
  EXPECT_EQ(mesh.writeVoxel(&v, &b, 1, c), 0);
  // The limit is lifted again, yet endWrite must still fail: the context remembers the voxel write
  // that went wrong.
  s.writeBudget = -1;
  EXPECT_EQ(mesh.endWrite(c), 0);
  // Append refuses a stream that holds no mesh file.
  TestStream junk(std::string(40, 'x'));
  EXPECT_EQ(mesh.beginWrite(&junk, 1), nullptr);
}

TEST(MeshWriter, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  std::string path = dir.path + "/mesh.lmmesh";
  MemMesh mesh;
  fillTriangle(mesh.add(box(0, 0, 0, 1, 1, 0), 1), 0);
  ASSERT_EQ(mesh.saveToFile(path.c_str()), 1);
  std::string saved = readFile(path);
  ASSERT_GT(saved.size(), 19u);

  // Writes seven bytes and then reports failure, as a save broken off midway would.
  struct FailingMesh : MemMesh {
    int writeMesh(PStream *stream) override {
      uint32_t n;
      stream->write("partial", 7, &n);
      return 0;
    }
  } failing;
  EXPECT_EQ(failing.saveToFile(path.c_str()), 0);
  EXPECT_EQ(readFile(path), saved);
  // Counts the directory's entries: only the saved mesh may be left after the failed save.
  EXPECT_EQ(std::system(("test $(ls '" + dir.path + "' | wc -l) -eq 1").c_str()), 0) << "temporary file left";

  // The target directory does not exist, so the save has to report failure.
  EXPECT_EQ(mesh.saveToFile((dir.path + "/missing/mesh.lmmesh").c_str()), 0);
  DefMeshFile reader;
  ASSERT_EQ(reader.open(path.c_str()), 1);
  EXPECT_EQ(reader.getNumVoxels(), 1);
  EXPECT_EQ(reader.close(), 0);
}
