// The camera packet task: packets of at most 64 camera rays per work order,
// the bundle after the last one, items merged per pixel run, level bytes and
// the queue dropped when the image's epoch grows.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/image/sample_bundle.h"
#include "plugins/rtengine/RTEngine/packets/packet_image_task.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"
#include "tests/support/fake_renderer.h"

using namespace LUtils;

namespace {

// Keeps what the task sends to the client.
class BundleSink : public LumoTest::FakeRenderer {
public:
  // Only the count, epoch and byte size of each call are kept, so the three vectors grow together
  // and the same index in each speaks of the same bundle.
  int setRenderData(int, int count, int, int epoch, const void *items, int bytes) override {
    counts.push_back(count);
    epochs.push_back(epoch);
    sizes.push_back(bytes);
    (void)items;
    return 0;
  }
  std::vector<int> counts, epochs, sizes;
};

// The members are built in the order they stand, and the task takes the addresses of the others,
// so it has to come last.
struct ImageTaskStages {
  TaskRunner runner;
  PacketAllocator pool;
  PacketRaysQueueTask<kPacketRays> queue{&runner};
  BundleSink core;
  RTImageBuffer image;
  PacketImageTask task{&runner, &image, &queue, 0, &pool, &core, 0, nullptr};
  ImageTaskStages() { image.setup(16, 16, nullptr, nullptr, nullptr); }

  // The ray count of every packet the task queued, in order.
  std::vector<int> drain() {
    // Each popped handle is a temporary that lives until its count has been read. The queue is
    // empty afterwards, so a second call returns no counts.
    std::vector<int> counts;
    while (!queue.empty()) counts.push_back(int(queue.popFront()->count));
    return counts;
  }
};

WorkOrder imageOrder(int64_t samples, uint32_t epoch = 0) {
  WorkOrder o;
  o.sampleCount = samples;
  o.samplesPerPixel = 1;
  o.epoch = epoch;
  return o;
}

TEST(PacketImageTask, OrdersBecomePacketsOfAtMost64ThenOneBundle) {
  struct Case {
    int64_t samples;
    std::vector<int> packets;
    size_t bundles;
  };
  // 130 rays split into 64 + 64 + 2. An order of 0 still queues one empty packet but sends no
  // bundle, and exactly 64 rays leave no empty packet behind them.
  const Case cases[] = {{130, {64, 64, 2}, 1}, {0, {0}, 0}, {64, {64}, 1}};
  for (const Case &c : cases) {
    ImageTaskStages s;
    WorkOrder order = imageOrder(c.samples);
    // The first argument is true when an order is handed in and false to go on with it. One packet
    // is queued per call, and a return of 0 ends the loop, so the calls counted match the packets.
    EXPECT_EQ(s.task.processBatch(true, &order, 1), 1);
    int calls = 1;
    while (s.task.processBatch(false, &order, 1) != 0) ++calls;
    EXPECT_EQ(calls, int(c.packets.size())) << c.samples;
    EXPECT_EQ(s.drain(), c.packets) << c.samples;
    ASSERT_EQ(s.core.counts.size(), c.bundles) << c.samples;
    if (c.bundles) {
      EXPECT_EQ(s.core.sizes[0], s.core.counts[0] * 17);
    }
  }
}

TEST(PacketImageTask, AGrownEpochDropsTheQueuedPackets) {
  ImageTaskStages s;
  WorkOrder order = imageOrder(130, 0);
  s.task.processBatch(true, &order, 1);
  // Two calls queue 64 + 64 of the 130 rays. The order of epoch 1 then clears both before its own
  // 10 rays are queued, so one packet remains.
  s.task.processBatch(false, &order, 1);
  ASSERT_EQ(s.queue.size(), 2u);
  WorkOrder next = imageOrder(10, 1);
  s.task.processBatch(true, &next, 1);
  EXPECT_EQ(s.drain(), std::vector<int>{10});
}

struct PackedItem {
  int x, y;
  float r;
  int level;
};

std::vector<PackedItem> unpack(const std::vector<unsigned char> &bytes) {
  std::vector<PackedItem> items;
  // Items are 17 bytes long with the low byte of a coordinate first, so the bytes 0x2C 0x01 read
  // as 300. A tail shorter than an item is left out.
  for (size_t at = 0; at + 17 <= bytes.size(); at += 17)
    items.push_back({bytes[at] | bytes[at + 1] << 8, bytes[at + 2] | bytes[at + 3] << 8, getLEFloat(&bytes[at + 4]),
                     bytes[at + 16]});
  return items;
}

SampleRecord sampleAt(double x, double y, float colour, int level = 64) {
  SampleRecord r;
  r.x = x;
  r.y = y;
  r.colourSum = Color(colour, colour, colour);
  r.level = level;
  return r;
}

TEST(SampleBundle, RunsOfOnePixelMergeIntoTheirAverage) {
  std::vector<unsigned char> out;
  // All three positions drop their fractions to pixel (5, 7), so one item comes out with the
  // average (1 + 2 + 3) / 3 = 2.
  const std::vector<SampleRecord> run = {sampleAt(5.2, 7.9, 1), sampleAt(5.7, 7.1, 2), sampleAt(5.0, 7.5, 3)};
  ASSERT_EQ(packSampleBundle(run.data(), 3, out), 1);
  ASSERT_EQ(out.size(), 17u);
  const PackedItem one = unpack(out)[0];
  EXPECT_EQ(one.x, 5);
  EXPECT_EQ(one.y, 7);
  EXPECT_FLOAT_EQ(one.r, 2.0f);

  // The first and third samples share a pixel, but the second lies between them. Only neighbours
  // in the list merge, so three items stay.
  const std::vector<SampleRecord> apart = {sampleAt(5.5, 7.5, 1), sampleAt(6.5, 7.5, 2), sampleAt(5.5, 7.5, 3)};
  EXPECT_EQ(packSampleBundle(apart.data(), 3, out), 3);
  // The vector still holds the three items of the call before, and packing nothing must empty it.
  EXPECT_EQ(packSampleBundle(apart.data(), 0, out), 0);
  EXPECT_TRUE(out.empty());
}

TEST(SampleBundle, LevelBytes) {
  const struct {
    // Levels below 64 set the top bit, so 10 becomes 0x8A. From 64 on only the low seven bits are
    // kept: 200 - 128 = 72, which is 0x48.
    int level;
    int byte;
  } cases[] = {{0, 0x80}, {10, 0x8A}, {63, 0xBF}, {64, 0x40}, {200, 0x48}};
  for (const auto &c : cases) EXPECT_EQ(bundleLevelByte(c.level), c.byte) << c.level;
}

} // namespace
