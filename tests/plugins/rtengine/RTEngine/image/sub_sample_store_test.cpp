// The sample store: slot grids, intake bounds, the reader's order, and
// sharing with a second process (a small program of this folder) through
// named objects of mode 0600 that end with the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/rtengine/RTEngine/image/sub_sample_store.h"
#include "plugins/rtengine/RTEngine/image/tile_patterns.h"
#include "tests/plugins/rtengine/RTEngine/image/store_samples.h"
#include "tests/support/build_paths.h"

using namespace LUtils;

namespace storetest {

// Names no other test run on this machine uses.
std::string uniqueSuffix(const char *what) {
  return ".t" + std::to_string(unsigned(getuid())) + "." + std::to_string(int(getpid())) + "." + what;
}

bool exists(const std::string &shmName, mode_t *mode = nullptr) {
  struct stat st;
  if (stat(("/dev/shm" + shmName).c_str(), &st) != 0) return false;
  if (mode) *mode = st.st_mode & 0777;
  return true;
}
std::string semaphoreFile(const std::string &name) { return "/sem." + name.substr(1); }

std::string runPeer(const std::string &args) {
  const std::string command = LumoTest::inBuild(STORE_PEER) + " " + args;
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    if (status != 0) out = "exit " + std::to_string(status);
  }
  return out;
}

void setUp(SubSampleStore &s, int w, int h) {
  buildTilePatterns(((w + 7) / 8) * ((h + 7) / 8));
  s.resize(w, h);
}

TEST(SubSampleStore, PrivateGridsAndIntakeBounds) {
  SubSampleStore s;
  s.setNameSuffix(uniqueSuffix("private"));
  EXPECT_FALSE(s.enableSharing(false, true));
  setUp(s, 20, 12);
  EXPECT_TRUE(s.lock(0));
  EXPECT_EQ(s.paddedWidth(), 24);
  EXPECT_EQ(s.paddedHeight(), 16);
  s.addSample(3, 9, Color(1, 2, 3), 5, 0x80);
  s.addSample(3, 9, Color(1, 2, 3), 5, 1);
  const SlotHeader &preview = *s.slotBuffer(0)->header;
  EXPECT_EQ(preview.width, 3);
  EXPECT_EQ(preview.height, 2);
  EXPECT_EQ(preview.expected, 6u);
  EXPECT_EQ(preview.filled, 1u);
  const SlotHeader &full = *s.slotBuffer(1)->header;
  EXPECT_EQ(full.width, 20);
  EXPECT_EQ(full.height, 12);
  EXPECT_EQ(full.expected, 240u);
  // Items outside the grid change nothing: x = 20 of a full level, a tile
  // beyond the padded image, a preview item for the full level's slot.
  std::vector<SampleEntry> before(s.slotBuffer(1)->entries, s.slotBuffer(1)->entries + 240);
  s.addSample(20, 0, Color(9, 9, 9), 5, 1);
  s.addSample(0, 12, Color(9, 9, 9), 5, 1);
  s.addSample(24, 0, Color(9, 9, 9), 5, 0x80);
  s.addSample(0, 0, Color(9, 9, 9), 5, 0x81);
  EXPECT_EQ(std::memcmp(before.data(), s.slotBuffer(1)->entries, 240 * sizeof(SampleEntry)), 0);
  EXPECT_EQ(s.slotBuffer(1)->header->filled, 1u);
  EXPECT_EQ(s.slotBuffer(0)->header->filled, 1u);
  EXPECT_EQ(s.clientIndex().slotsInUse, 2);
  // Nothing is made in shared memory.
  EXPECT_FALSE(exists(s.indexName()));
  EXPECT_FALSE(exists(s.slotName(0)));
  EXPECT_FALSE(exists(semaphoreFile(s.semaphoreName())));
}

TEST(SubSampleStore, TheReaderTakesReadySlotsInOrder) {
  SubSampleStore s;
  setUp(s, 8, 8);
  // Full levels 64..66 incomplete, 67 complete: beyond the reader's
  // look-ahead of 8 slots from none (255).
  for (int n = 0; n < 3; ++n) s.addSample(0, 0, Color(1, 1, 1), 0, uint8_t(64 + n));
  for (int i = 0; i < 64; ++i) s.addSample(i % 8, i / 8, Color(1, 1, 1), 0, 67);
  EXPECT_EQ(s.nextReadySlot(), -1);
  SubSampleStore t;
  setUp(t, 8, 8);
  for (int i = 0; i < 64; ++i) t.addSample(i % 8, i / 8, Color(1, 1, 1), 0, 0); // slot 0 complete
  ASSERT_EQ(t.nextReadySlot(), 0);
  t.mergeSlot(0);
  t.releaseSlot(0);
  EXPECT_EQ(t.clientIndex().readPosition, 0);
  for (int n = 1; n < 3; ++n) t.addSample(0, 0, Color(1, 1, 1), 0, uint8_t(n));
  for (int i = 0; i < 64; ++i) t.addSample(i % 8, i / 8, Color(2, 2, 2), 0, 4);
  // A ready slot four past, incomplete ones between: returned, the read
  // position stays.
  EXPECT_EQ(t.nextReadySlot(), 4);
  EXPECT_EQ(t.clientIndex().readPosition, 0);
  EXPECT_EQ(t.accumulation().entries[9].count, 1);
  // Eight past the read position with incomplete slots skipped: the oldest
  // incomplete one is dropped and the read position moves to it.
  t.releaseSlot(4);
  for (int i = 0; i < 64; ++i) t.addSample(i % 8, i / 8, Color(2, 2, 2), 0, 8);
  ASSERT_EQ(t.clientIndex().slotsInUse, 3);
  EXPECT_EQ(t.nextReadySlot(), 8);
  EXPECT_EQ(t.slotBuffer(1), nullptr);
  EXPECT_EQ(t.clientIndex().slotFlags[1], 0);
  EXPECT_NE(t.slotBuffer(2), nullptr);
  EXPECT_EQ(t.clientIndex().readPosition, 1);
  EXPECT_EQ(t.clientIndex().slotsInUse, 2);
}

TEST(SubSampleStore, TwoProcessesShareOneStore) {
  const std::string suffix = uniqueSuffix("share");
  const int w = 20, h = 12;
  std::string index, slot0, slot1, sem;
  {
    SubSampleStore s;
    s.setNameSuffix(suffix);
    ASSERT_TRUE(s.enableSharing(true, true));
    setUp(s, w, h);
    index = s.indexName();
    slot0 = s.slotName(0);
    slot1 = s.slotName(1);
    sem = semaphoreFile(s.semaphoreName());
    ASSERT_TRUE(s.lock(NamedSemaphore::kForever));
    s.bumpEpoch();
    s.unlock();
    ASSERT_EQ(runPeer("share " + suffix + " " + std::to_string(w) + " " + std::to_string(h)), "");
    ASSERT_TRUE(s.lock(2000));
    fileHalf(s, w, h, 0);
    std::vector<int> merged;
    for (int n; (n = s.nextReadySlot()) >= 0;) {
      s.mergeSlot(n);
      s.releaseSlot(n);
      merged.push_back(n);
    }
    s.unlock();
    EXPECT_EQ(merged, (std::vector<int>{0, 1}));
    mode_t mode = 0;
    for (const std::string &name : {index, slot0, slot1, sem}) {
      EXPECT_TRUE(exists(name, &mode)) << name;
      EXPECT_EQ(mode, 0600u) << name;
    }
    // Every pixel's sums are what the two processes gave it, exactly.
    const int tw = (w + 7) / 8;
    for (int y = 0; y < s.paddedHeight(); ++y)
      for (int x = 0; x < s.paddedWidth(); ++x) {
        double r = 0, g = 0, b = 0;
        int count = 0;
        if (x < w && y < h) {
          const Color c = sampleColour((x + y) % 2, x, y, false);
          r += c.r, g += c.g, b += c.b, ++count;
        }
        const int tx = x / 8, ty = y / 8;
        const int t = tx + ty * tw;
        if (x == 8 * tx + tileSampleOffset(t, 0, 0) && y == 8 * ty + tileSampleOffset(t, 0, 1)) {
          const Color c = sampleColour((tx + ty) % 2, tx, ty, true);
          r += c.r, g += c.g, b += c.b, ++count;
        }
        const SampleEntry &e = s.accumulation().entries[size_t(y) * size_t(s.paddedWidth()) + size_t(x)];
        ASSERT_EQ(e.count, count) << x << " " << y;
        EXPECT_EQ(e.r, r);
        EXPECT_EQ(e.g, g);
        EXPECT_EQ(e.b, b);
      }
  }
  for (const std::string &name : {index, slot0, slot1, sem}) EXPECT_FALSE(exists(name)) << name;
}

TEST(SubSampleStore, WithoutADisplayingProcessAPeerStaysPrivate) {
  SubSampleStore s;
  s.setNameSuffix(uniqueSuffix("alone"));
  EXPECT_FALSE(s.enableSharing(true, false));
  EXPECT_TRUE(s.lock(0));
  EXPECT_FALSE(exists(s.indexName()));
}

// Makes slot object `name` of `bytes` bytes whose header claims a w x h
// (20 x 12 unless given) active grid, complete.
void forgeSlot(const std::string &name, size_t bytes, uint16_t w = 20, uint16_t hgt = 12) {
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(bytes)), 0);
  SlotHeader h;
  h.width = w;
  h.height = hgt;
  h.expected = h.filled = uint32_t(w) * hgt;
  h.flags = kSlotActive;
  ASSERT_EQ(pwrite(fd, &h, sizeof h, 0), ssize_t(sizeof h));
  close(fd);
}

TEST(SubSampleStore, AMappingShorterThanItsHeaderIsRefused) {
  SubSampleStore s;
  s.setNameSuffix(uniqueSuffix("short"));
  ASSERT_TRUE(s.enableSharing(true, true));
  setUp(s, 20, 12);
  // A full level merged before anything is refused.
  for (int i = 0; i < 240; ++i) s.addSample(i % 20, i / 20, Color(1, 1, 1), 0, 1);
  ASSERT_EQ(s.nextReadySlot(), 1);
  s.mergeSlot(1);
  s.releaseSlot(1);
  // Slot 2 claims 20 x 12 entries but holds one: the reader refuses it.
  forgeSlot(s.slotName(2), sizeof(SlotHeader) + sizeof(SampleEntry));
  {
    SharedMemory index;
    ASSERT_TRUE(index.open(s.indexName(), sizeof(ClientIndex), SharedMemory::openExisting));
    auto *ci = reinterpret_cast<ClientIndex *>(index.data());
    ci->slotFlags[2] = kSlotInUse;
    ci->slotsInUse = 1;
  }
  EXPECT_EQ(s.nextReadySlot(), -1);
  EXPECT_EQ(s.slotBuffer(2), nullptr);
  // Slot 4 holds all it claims, 21 x 12, but this store's image is 20 x 12.
  forgeSlot(s.slotName(4), sizeof(SlotHeader) + sizeof(SampleEntry) * 21 * 12, 21, 12);
  {
    SharedMemory index;
    ASSERT_TRUE(index.open(s.indexName(), sizeof(ClientIndex), SharedMemory::openExisting));
    auto *ci = reinterpret_cast<ClientIndex *>(index.data());
    ci->slotFlags[2] = 0;
    ci->slotFlags[4] = kSlotInUse;
  }
  EXPECT_EQ(s.nextReadySlot(), -1);
  EXPECT_EQ(s.slotBuffer(4), nullptr);
  // A slot object of the wrong size that another process holds sends the
  // store private; the sample lands all the same, and the image merged
  // before stays.
  forgeSlot(s.slotName(3), sizeof(SlotHeader) + sizeof(SampleEntry));
  s.addSample(4, 5, Color(1, 2, 3), 9, 3);
  EXPECT_FALSE(s.sharing());
  EXPECT_EQ(s.fewestMergedSamples(), 1);
  ASSERT_NE(s.slotBuffer(3), nullptr);
  EXPECT_FALSE(s.slotBuffer(3)->shared());
  EXPECT_EQ(s.slotBuffer(3)->entries[4 + 20 * 5].value, 9);
  EXPECT_FALSE(exists(s.indexName()));
  SharedMemory::unlink(s.slotName(2));
  SharedMemory::unlink(s.slotName(3));
  SharedMemory::unlink(s.slotName(4));
}

// A 20 x 12 store sharing under names of `what`; whether sharing is on.
bool shared20By12(SubSampleStore &s, const char *what, bool creator) {
  s.setNameSuffix(uniqueSuffix(what));
  const bool on = s.enableSharing(true, creator);
  setUp(s, 20, 12);
  return on;
}

// A peer holding the shared lock meets a slot it cannot map and goes
// private: the lock is given back, not taken away from the others.
TEST(SubSampleStore, GoingPrivateUnderTheLockGivesItBack) {
  SubSampleStore display, peer;
  ASSERT_TRUE(shared20By12(display, "private-under-lock", true));
  ASSERT_TRUE(shared20By12(peer, "private-under-lock", false));
  forgeSlot(peer.slotName(6), sizeof(SlotHeader) + sizeof(SampleEntry));
  ASSERT_TRUE(peer.lock(NamedSemaphore::kForever));
  peer.addSample(1, 1, Color(1, 1, 1), 0, 6);
  EXPECT_FALSE(peer.sharing());
  peer.unlock();
  EXPECT_TRUE(display.lock(2000));
  display.unlock();
  SharedMemory::unlink(peer.slotName(6));
}

// A slot number serves a preview level and, 64 passes later, a full pass,
// and after a restart a preview level again: each time the shared object
// the level before left is of the other size and made anew, the store stays
// shared and keeps the image merged so far.
TEST(SubSampleStore, ASlotTakenInTurnByBothKindsOfLevelStaysShared) {
  SubSampleStore s;
  ASSERT_TRUE(shared20By12(s, "both-kinds", true));
  ASSERT_TRUE(s.lock(NamedSemaphore::kForever));
  // Preview level 0: a sample in each of the padded image's 3 x 2 tiles.
  const int previewSamples = 6;
  auto filePreview = [&] {
    for (int t = 0; t < previewSamples; ++t) s.addSample(8 * (t % 3), 8 * (t / 3), Color(1, 1, 1), 0, 0x80);
  };
  auto merged = [&] {
    int n = 0;
    for (int i = 0; i < 24 * 16; ++i) n += s.accumulation().entries[i].count;
    return n;
  };
  filePreview();
  ASSERT_EQ(s.nextReadySlot(), 0);
  s.mergeSlot(0);
  s.releaseSlot(0);
  ASSERT_EQ(merged(), previewSamples);
  // Full pass 64 files into slot 0 (level 128 of the level byte's seven bits).
  s.addSample(4, 5, Color(1, 1, 1), 0, 0);
  EXPECT_TRUE(s.sharing());
  ASSERT_NE(s.slotBuffer(0), nullptr);
  EXPECT_TRUE(s.slotBuffer(0)->shared());
  EXPECT_EQ(s.slotBuffer(0)->header->width, 20);
  EXPECT_EQ(s.slotBuffer(0)->header->height, 12);
  EXPECT_EQ(merged(), previewSamples);
  // A restart, and preview level 0 again, over the full pass's object.
  s.invalidate();
  s.reset();
  filePreview();
  EXPECT_TRUE(s.sharing());
  ASSERT_NE(s.slotBuffer(0), nullptr);
  EXPECT_TRUE(s.slotBuffer(0)->shared());
  EXPECT_EQ(s.slotBuffer(0)->header->width, 3);
  EXPECT_EQ(s.nextReadySlot(), 0);
  s.unlock();
}

// Another process rewrites a slot's header after this one mapped it: no
// item and no merge reaches past the entries that were mapped.
TEST(SubSampleStore, AHeaderRewrittenAfterMappingStaysWithinTheMapping) {
  SubSampleStore s;
  ASSERT_TRUE(shared20By12(s, "rewrite", true));
  s.addSample(1, 1, Color(1, 2, 3), 4, 1);
  ASSERT_NE(s.slotBuffer(1), nullptr);
  ASSERT_TRUE(s.slotBuffer(1)->shared());
  const size_t bytes = sizeof(SlotHeader) + 240 * sizeof(SampleEntry);
  SharedMemory peer;
  ASSERT_TRUE(peer.open(s.slotName(1), bytes, SharedMemory::openExisting));
  std::vector<unsigned char> before(peer.data() + sizeof(SlotHeader), peer.data() + bytes);
  auto *h = reinterpret_cast<SlotHeader *>(peer.data());
  h->width = h->height = 0xFFFF;
  h->expected = 1;
  s.addSample(60000, 0, Color(9, 9, 9), 5, 1);
  s.addSample(0, 60000, Color(9, 9, 9), 5, 1);
  EXPECT_EQ(std::memcmp(before.data(), peer.data() + sizeof(SlotHeader), before.size()), 0);
  EXPECT_EQ(h->filled, 1u);
  ASSERT_EQ(s.nextReadySlot(), 1);
  s.mergeSlot(1);
  s.releaseSlot(1);
  EXPECT_EQ(s.fewestMergedSamples(), 0);
  EXPECT_EQ(s.accumulation().entries[1 + 24 * 1].count, 0);
}

// chmod on a named object's file in /dev/shm (the umask may have narrowed
// the mode it was made with).
void openToOthers(const std::string &file) { ASSERT_EQ(chmod(("/dev/shm" + file).c_str(), 0644), 0) << file; }

// A process that does not display joins only objects of its own user that
// are closed to everyone else, and stays private otherwise (it never waits
// on a semaphore someone else could hold).
TEST(SubSampleStore, APeerJoinsOnlyObjectsClosedToOthers) {
  const struct Case {
    const char *what;
    bool openIndex, openSemaphore, joins;
  } cases[] = {
      {"both 0600", false, false, true},
      {"index 0644", true, false, false},
      {"semaphore 0644", false, true, false},
  };
  for (const Case &c : cases) {
    SubSampleStore display;
    display.setNameSuffix(uniqueSuffix("mode"));
    ASSERT_TRUE(display.enableSharing(true, true)) << c.what;
    if (c.openIndex) openToOthers(display.indexName());
    if (c.openSemaphore) openToOthers(semaphoreFile(display.semaphoreName()));
    SubSampleStore peer;
    peer.setNameSuffix(uniqueSuffix("mode"));
    EXPECT_EQ(peer.enableSharing(true, false), c.joins) << c.what;
    EXPECT_EQ(peer.sharing(), c.joins) << c.what;
  }
}

// A crashed run leaves its objects behind, its semaphore held and its slots
// in use: the displaying process of the next run makes them all anew.
TEST(SubSampleStore, TheDisplayingProcessMakesACrashedRunsObjectsAnew) {
  const std::string suffix = uniqueSuffix("crash");
  SubSampleStore names;
  names.setNameSuffix(suffix);
  sem_t *held = sem_open(names.semaphoreName().c_str(), O_CREAT | O_EXCL, 0600, 0u);
  ASSERT_NE(held, SEM_FAILED);
  sem_close(held);
  {
    SharedMemory index;
    ASSERT_TRUE(index.open(names.indexName(), sizeof(ClientIndex), SharedMemory::createFresh));
    auto *ci = reinterpret_cast<ClientIndex *>(index.data());
    ci->valid = 1;
    ci->readPosition = 4;
    ci->slotFlags[5] = kSlotInUse;
    ci->slotsInUse = 1;
    ci->epoch = 77;
  }
  forgeSlot(names.slotName(5), sizeof(SlotHeader) + 240 * sizeof(SampleEntry));
  SubSampleStore s;
  s.setNameSuffix(suffix);
  ASSERT_TRUE(s.enableSharing(true, true));
  EXPECT_FALSE(exists(names.slotName(5)));
  setUp(s, 20, 12);
  EXPECT_TRUE(s.lock(2000));
  EXPECT_EQ(s.clientIndex().slotsInUse, 0);
  EXPECT_EQ(s.clientIndex().slotFlags[5], 0);
  EXPECT_EQ(s.clientIndex().readPosition, 255);
  EXPECT_EQ(s.epoch(), kNoEpoch);
  EXPECT_EQ(s.nextReadySlot(), -1);
  s.unlock();
  mode_t mode = 0;
  EXPECT_TRUE(exists(s.indexName(), &mode));
  EXPECT_EQ(mode, 0600u);
  EXPECT_TRUE(exists(semaphoreFile(s.semaphoreName()), &mode));
  EXPECT_EQ(mode, 0600u);
}

TEST(TilePatterns, TwoProcessesBuildTheSameBytes) {
  TilePatternTable table;
  table.build(77);
  std::string hex;
  char b[3];
  for (uint8_t v : table.bytes()) {
    std::snprintf(b, sizeof b, "%02x", v);
    hex += b;
  }
  EXPECT_EQ(runPeer("patterns 77"), hex + "\n");
}

} // namespace storetest
