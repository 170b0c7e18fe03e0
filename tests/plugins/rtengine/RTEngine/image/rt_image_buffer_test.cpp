// The image buffer's schedule (level sizes, where samples land, 64-bit
// hand-out), restart, bundle intake and camera rays; camera rays traced
// through the ray server against a brute-force floor.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "lumo/lumo_vfb.h"
#include "lumo/region_done_callback.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/hilbert_points.h"
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/image/rt_image_output.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/image/tile_patterns.h"
#include "plugins/rtengine/RTEngine/packets/ray_packet.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_rayserver.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "tests/plugins/rtengine/RTEngine/image/pinhole_camera.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/render_fixtures.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;

namespace rtimage {

WorkOrder orderFor(uint64_t first, int64_t count, int spp = 1) {
  WorkOrder o;
  o.firstSample = first;
  o.sampleCount = count;
  o.samplesPerPixel = spp;
  o.coherentTracing = 1;
  return o;
}

std::vector<SampleRecord> place(RTImageBuffer &image, const WorkOrder &o) {
  std::vector<SampleRecord> records(size_t(o.sampleCount));
  std::vector<double> xs(records.size()), ys(records.size());
  image.nextSamples(records.data(), xs.data(), ys.data(), o);
  for (size_t j = 0; j + 8 <= records.size() && j < 64; ++j) {
    EXPECT_EQ(xs[j], records[j].x);
    EXPECT_EQ(ys[j], records[j].y);
  }
  return records;
}

// Placed samples with their positions as the camera takes them.
struct Placed {
  Placed(RTImageBuffer &image, const WorkOrder &o) : records(place(image, o)) {
    for (const SampleRecord &r : records) {
      xs.push_back(r.x);
      ys.push_back(r.y);
    }
  }
  std::vector<SampleRecord> records;
  std::vector<double> xs, ys;
};

std::pair<int, int> pixel(const SampleRecord &r) { return {int(std::floor(r.x)), int(std::floor(r.y))}; }

TEST(RTImageBuffer, TheScheduleOf64By64Pixels) {
  RTImageBuffer image;
  image.setup(64, 64, nullptr, nullptr, nullptr);
  EXPECT_EQ(image.levelStart[64], 64u);
  EXPECT_EQ(image.levelStart[63], 128u);
  EXPECT_EQ(image.levelStart[1], 4096u);
  EXPECT_EQ(image.levelStart[0], 8192u);
  ASSERT_EQ(image.levelLists[0].size(), 4096u);
  ASSERT_EQ(image.levelLists[1].size(), 64u);
  // The set-up leaves no curve behind: the next one builds its own.
  EXPECT_FALSE(hilbertPointsCached(64));
  EXPECT_FALSE(hilbertPointsCached(8));
  const struct {
    uint64_t sample;
    std::pair<int, int> pixel;
    int level, index;
  } cases[] = {
      {0, {tileSampleOffset(0, 0, 0), tileSampleOffset(0, 0, 1)}, 0, 0},
      {4096, {0, 0}, 64, 1},
      {8192, {0, 0}, 65, 2},
  };
  for (const auto &c : cases) {
    const std::vector<SampleRecord> r = place(image, orderFor(c.sample, 1));
    EXPECT_EQ(pixel(r[0]), c.pixel) << c.sample;
    EXPECT_EQ(r[0].level, c.level) << c.sample;
    EXPECT_EQ(r[0].sampleIndex, c.index) << c.sample;
    EXPECT_EQ(r[0].seed, 0);
  }
  // The 64 preview passes cover every pixel of every tile once.
  const std::vector<SampleRecord> r = place(image, orderFor(0, 4096));
  std::set<std::pair<int, int>> pixels;
  for (size_t j = 0; j < r.size(); ++j) {
    pixels.insert(pixel(r[j]));
    EXPECT_EQ(r[j].level, int(j / 64));
  }
  EXPECT_EQ(pixels.size(), 4096u);
  EXPECT_GE(pixels.begin()->first, 0);
  EXPECT_LT(pixels.rbegin()->first, 64);
  // Random tracing seeds every pixel by its position.
  WorkOrder random = orderFor(4096 + 70, 1);
  random.coherentTracing = 0;
  const SampleRecord s = place(image, random)[0];
  EXPECT_EQ(s.seed, pixelSeed(pixel(s).first, pixel(s).second));
}

TEST(RTImageBuffer, HandingOutPast32BitsStaysInTheFullPasses) {
  RTImageBuffer image;
  image.setup(64, 64, nullptr, nullptr, nullptr);
  image.handedOut = (uint64_t(1) << 32) + 10;
  unsigned char buffer[WorkOrder::kBytes];
  ASSERT_TRUE(image.packWorkOrder(buffer, 16));
  WorkOrder o = WorkOrder::read(buffer);
  EXPECT_EQ(o.firstSample, (uint64_t(1) << 32) + 10);
  o.samplesPerPixel = 1;
  o.coherentTracing = 1;
  for (const SampleRecord &r : place(image, o)) {
    const uint64_t X = (uint64_t(1) << 32) + 10 - 4096;
    EXPECT_EQ(r.level, int(64 + X / 4096));
  }
  // The restart keeps the count it ends in 64 bits, and the next work
  // order carries it.
  image.restart();
  EXPECT_EQ(image.restartSample, (uint64_t(1) << 32) + 10 + 16);
  ASSERT_TRUE(image.packWorkOrder(buffer, 16));
  EXPECT_EQ(WorkOrder::read(buffer).restartSample, (uint64_t(1) << 32) + 10 + 16);
  EXPECT_EQ(WorkOrder::read(buffer).firstSample, 0u);
}

TEST(RTImageBuffer, ARestartDropsEverySampleAtOnce) {
  RTImageBuffer image;
  image.setup(16, 16, nullptr, nullptr, nullptr);
  const uint32_t epoch = image.store.epoch();
  EXPECT_EQ(epoch, 1u);
  image.handedOut = 77;
  // Every render thread has acknowledged: the restart does not wait.
  image.setThreadEvents(3);
  for (int i = 0; i < 3; ++i) image.acknowledgeReset(i);
  image.restart();
  EXPECT_EQ(image.store.epoch(), epoch + 1);
  EXPECT_EQ(image.restartSample, 77u);
  EXPECT_EQ(image.handedOut, 0u);
  EXPECT_FALSE(image.resetSignalled());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(image.acknowledged(i, 0)) << i;
}

// Nobody acknowledges: the restart goes on after its wait (66 ms at most).
TEST(RTImageBuffer, ARestartDoesNotWaitForeverForTheThreads) {
  RTImageBuffer image;
  image.setup(16, 16, nullptr, nullptr, nullptr);
  image.setThreadEvents(2);
  image.restart();
  EXPECT_EQ(image.store.epoch(), 2u);
  EXPECT_FALSE(image.resetSignalled());
}

struct CountingOutput : public RTImageOutput {
  void show(RTImageBuffer &, bool fromClients) override { ++(fromClients ? clients : shown); }
  void refresh(RTImageBuffer &) override {}
  int shown = 0, clients = 0;
};

std::vector<unsigned char> bundle(const std::vector<std::pair<int, int>> &pixels, float value, uint8_t level) {
  std::vector<unsigned char> out;
  for (const auto &p : pixels) {
    unsigned char item[17];
    item[0] = uint8_t(p.first);
    item[1] = uint8_t(p.first >> 8);
    item[2] = uint8_t(p.second);
    item[3] = uint8_t(p.second >> 8);
    for (int k = 0; k < 3; ++k) putLEFloat(item + 4 + 4 * k, value + float(k));
    item[16] = level;
    out.insert(out.end(), item, item + 17);
  }
  return out;
}

TEST(RTImageBuffer, BundlesOfTheCurrentEpochReachTheImage) {
  RTImageBuffer image;
  CountingOutput output;
  image.output = &output;
  image.setup(8, 8, nullptr, nullptr, nullptr);
  const uint32_t epoch = image.store.epoch();
  // The one tile's pass-0 sample completes preview slot 0.
  const int dx = tileSampleOffset(0, 0, 0), dy = tileSampleOffset(0, 0, 1);
  std::vector<unsigned char> items = bundle({{dx, dy}}, 2.0f, 0x80);
  // A newer epoch (another process restarted) is taken up.
  image.takeSamples(items.data(), 1, 5, epoch + 1);
  EXPECT_EQ(image.store.epoch(), epoch + 1);
  EXPECT_EQ(output.shown, 1);
  image.restart();
  ASSERT_EQ(image.store.epoch(), epoch + 2);
  image.takeSamples(items.data(), 1, 5, epoch + 1); // an old one is dropped
  EXPECT_EQ(image.itemsTaken, 0u);
  image.takeSamples(items.data(), 1, 5, epoch + 2);
  EXPECT_EQ(image.itemsTaken, 1u);
  EXPECT_EQ(output.shown, 2);
  EXPECT_EQ(image.store.readOut, 1);
  const SampleEntry &e = image.store.accumulation().entries[size_t(dy) * 8 + size_t(dx)];
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(e.r, 2.0);
  EXPECT_EQ(e.b, 4.0);
  // A full level of 8 x 8 completes with its 64th item; mergeClients shows.
  std::vector<std::pair<int, int>> all;
  for (int i = 0; i < 64; ++i) all.push_back({i % 8, i / 8});
  items = bundle(all, 1.0f, 1);
  image.takeSamples(items.data(), 63, 5, epoch + 2);
  EXPECT_EQ(output.shown, 2);
  image.takeSamples(items.data() + 63 * 17, 1, 5, epoch + 2);
  EXPECT_EQ(output.shown, 3);
  image.mergeClients();
  EXPECT_EQ(output.clients, 0);
  EXPECT_EQ(image.store.accumulation().entries[9].count, 1);
}

// Records the totals (as -total) and the progress the refresh loop reports.
class PassProgress : public render_fixtures::RecordingProgress {
public:
  int SetTotal(int t) override { return note(-t), t; }
  int SetProgress(int p) override { return note(p), p; }
  // Waits at most 30 s for p to be the last report; whether it is.
  bool waitFor(int p) {
    std::unique_lock<std::mutex> hold(mutex);
    return arrived.wait_for(hold, std::chrono::seconds(30), [&] { return !reports.empty() && reports.back() == p; });
  }
  std::vector<int> taken() {
    std::lock_guard<std::mutex> hold(mutex);
    return reports;
  }

private:
  void note(int v) {
    std::lock_guard<std::mutex> hold(mutex);
    reports.push_back(v);
    arrived.notify_all();
  }
  std::vector<int> reports;
};

// The refresh loop reports the image's first whole pass as the run's
// progress: the thousandths of the pixels that show a sample, the total
// once every pixel does, and from 0 again after a restart. Each preview
// level of the 8 x 8 image's one tile puts a sample at another pixel.
TEST(RTImageBuffer, TheRefreshLoopReportsTheFirstWholePass) {
  PassProgress progress;
  ThreadManager *threads = newThreadManager();
  RTImageBuffer image;
  image.progress = &progress;
  image.setup(8, 8, nullptr, threads, nullptr);
  const uint32_t epoch = image.store.epoch();
  const auto levels = [&](int from, int to) {
    for (int n = from; n < to; ++n) {
      const std::vector<unsigned char> items = bundle({{0, 0}}, 1.0f, uint8_t(0x80 | n));
      image.takeSamples(items.data(), 1, 0, epoch);
    }
  };
  levels(0, 32);
  EXPECT_TRUE(progress.waitFor(500));
  EXPECT_EQ(image.pixelSamplesShown(), 0);
  levels(32, 64);
  EXPECT_TRUE(progress.waitFor(RTImageBuffer::kFirstPassTotal));
  EXPECT_EQ(image.pixelSamplesShown(), 1);
  const size_t whole = progress.taken().size();
  image.requestRestart();
  EXPECT_TRUE(progress.waitFor(0));
  image.stop();
  const std::vector<int> reports = progress.taken();
  ASSERT_GE(reports.size(), 6u);
  EXPECT_EQ(std::vector<int>(reports.begin(), reports.begin() + 2), (std::vector<int>{-1000, 0}));
  for (size_t i = 2; i < whole; ++i) EXPECT_GT(reports[i], reports[i - 1]) << i;
  EXPECT_EQ(reports[whole - 1], 1000);
  EXPECT_EQ(std::vector<int>(reports.begin() + long(whole), reports.end()), (std::vector<int>{-1000, 0}));
  deleteThreadManager(threads);
}

struct RefreshCountingOutput : public RTImageOutput {
  void show(RTImageBuffer &, bool) override {}
  void refresh(RTImageBuffer &) override { ++refreshes; }
  std::atomic<int> refreshes{0};
};

// A stop wakes the refresh loop rather than waiting out its interval (here
// an hour, which a loop that slept it out would hold the test for), and
// returns once the loop has ended: the loop began (it reported its first
// pass), then ended without a refresh, before stop returned. A stop that
// comes before the loop's thread has started waits for that loop as well.
TEST(RTImageBuffer, AStopWakesTheRefreshLoopAndWaitsForItsEnd) {
  struct Interval {
    uint32_t kept = RTEngineState::instance().refreshInterval();
    Interval() { RTEngineState::instance().setRefreshInterval(3600u * 1000u); }
    ~Interval() { RTEngineState::instance().setRefreshInterval(kept); }
  } anHour;
  PassProgress progress;
  RefreshCountingOutput output;
  ThreadManager *threads = newThreadManager();
  RTImageBuffer image;
  image.progress = &progress;
  image.output = &output;
  image.setup(8, 8, nullptr, threads, nullptr);
  EXPECT_TRUE(progress.waitFor(0));
  EXPECT_EQ(image.running.load(), 1);
  image.stop();
  EXPECT_EQ(image.running.load(), 0);
  EXPECT_EQ(progress.taken(), (std::vector<int>{-1000, 0}));
  image.setup(8, 8, nullptr, threads, nullptr);
  image.stop();
  EXPECT_EQ(image.running.load(), 0);
  EXPECT_EQ(progress.taken(), (std::vector<int>{-1000, 0, -1000, 0}));
  EXPECT_EQ(output.refreshes.load(), 0);
  deleteThreadManager(threads);
}

// A frame buffer that offers no row interface; its one receiver records
// the pixels filled into it.
class RowlessFrameBuffer : public LumoVFB {
public:
  struct Fill {
    Color c;
    int x0, y0, x1, y1;
  };
  class Receiver : public RegionDoneCallback {
  public:
    void fillRect(const Color &c, int, int x0, int y0, int x1, int y1) override { fills.push_back({c, x0, y0, x1, y1}); }
    std::vector<Fill> fills;
  };
  RegionDoneCallback *newRegionDoneCallback(int) override {
    ++receivers;
    return &receiver;
  }
  void deleteRegionDoneCallback(RegionDoneCallback *) override { --receivers; }
  void show() override {}
  void hide() override {}
  void *getWindow() override { return nullptr; }
  bool getRenderRegion(int &, int &, int &, int &) override { return false; }
  void setRenderRegion(int, int, int, int) override {}
  bool saveImage(const char *) override { return false; }
  void getStamp(LumoVFBStampInfo &) override {}
  void setStamp(const LumoVFBStampInfo &) override {}
  int getWidth() override { return 8; }
  int getHeight() override { return 8; }
  bool getPixel(int, int, int, Color &) override { return false; }
  PluginInterface *newInterface(uint64_t) override { return nullptr; }
  Receiver receiver;
  int receivers = 0;
};

// Without the row interface every merge reaches the frame buffer pixel by
// pixel: each pixel once, as its one-pixel rectangle, with its mean colour.
TEST(RTImageBuffer, AFrameBufferWithoutRowsIsFilledPixelByPixel) {
  RowlessFrameBuffer frameBuffer;
  {
    FrameBufferImageOutput output(&frameBuffer, nullptr);
    EXPECT_EQ(frameBuffer.receivers, 1);
    RTImageBuffer image;
    image.output = &output;
    image.setup(8, 8, nullptr, nullptr, nullptr);
    std::vector<std::pair<int, int>> all;
    for (int i = 0; i < 64; ++i) all.push_back({i % 8, i / 8});
    const std::vector<unsigned char> items = bundle(all, 1.0f, 1);
    image.takeSamples(items.data(), 64, 5, image.store.epoch() + 1);
    ASSERT_EQ(frameBuffer.receiver.fills.size(), 64u);
    std::set<std::pair<int, int>> seen;
    for (const RowlessFrameBuffer::Fill &f : frameBuffer.receiver.fills) {
      EXPECT_EQ(f.x1, f.x0 + 1);
      EXPECT_EQ(f.y1, f.y0 + 1);
      EXPECT_TRUE(f.c == Color(1.0f, 2.0f, 3.0f)) << f.x0 << "," << f.y0;
      seen.insert({f.x0, f.y0});
    }
    EXPECT_EQ(seen.size(), 64u);
  }
  EXPECT_EQ(frameBuffer.receivers, 0);
}

// A bundle that cannot have the shared store within its wait is dropped.
TEST(RTImageBuffer, ABundleWithoutTheSharedLockIsDropped) {
  const std::string suffix = ".t" + std::to_string(unsigned(getuid())) + "." + std::to_string(int(getpid())) + ".lock";
  RTImageBuffer image;
  image.setup(8, 8, nullptr, nullptr, nullptr);
  image.store.setNameSuffix(suffix);
  ASSERT_TRUE(image.store.enableSharing(true, true));
  image.store.resize(8, 8);
  EXPECT_EQ(image.bundleLockMs, 2000u);
  image.bundleLockMs = 5;
  SubSampleStore other;
  other.setNameSuffix(suffix);
  ASSERT_TRUE(other.enableSharing(true, false));
  const uint32_t epoch = image.store.epoch() == kNoEpoch ? 1 : image.store.epoch();
  const std::vector<unsigned char> items = bundle({{1, 1}}, 1.0f, 1);
  ASSERT_TRUE(other.lock(NamedSemaphore::kForever));
  image.takeSamples(items.data(), 1, 0, epoch);
  EXPECT_EQ(image.itemsTaken, 0u);
  other.unlock();
  image.takeSamples(items.data(), 1, 0, epoch);
  EXPECT_EQ(image.itemsTaken, 1u);
}

// Samples are shared with a peer of the job on this machine only: a client's
// local render host. A render of its own keeps them private: the shared
// objects are named per user, and two renders of one user would otherwise
// show each other's samples.
TEST(RTImageBuffer, SamplesAreSharedOnlyWithALocalRenderHost) {
  const struct Case {
    std::vector<std::string> hosts;
    bool sharing;
  } cases[] = {{{}, false}, {{"127.0.0.1"}, true}, {{"192.0.2.1"}, false}, {{"192.0.2.1", "::1"}, true}};
  for (const Case &c : cases) {
    RTRenderer renderer;
    LumoTest::FakeRenderer core(1);
    core.sd.renderHosts = c.hosts;
    renderer.data->coreRenderer.store(&core);
    RTImageBuffer &image = renderer.data->imageBuffer;
    image.store.setNameSuffix(".t" + std::to_string(unsigned(getuid())) + "." + std::to_string(int(getpid())) +
                              ".hosts");
    image.setup(8, 8, nullptr, nullptr, &renderer);
    EXPECT_EQ(image.sharing, c.sharing) << c.hosts.size();
    image.stop();
  }
}

TEST(CameraRays, ThePacketStartsWithTheCamerasRaysAndASurvivalOfOne) {
  const int w = 16, h = 8;
  LumoTest::FakeRenderer core(2);
  rtcamera::RaysOnlyCamera camera(w, h);
  core.sd.camera = &camera;
  RTImageBuffer image;
  image.setup(w, h, nullptr, nullptr, nullptr);
  const WorkOrder order = orderFor(4096, 40);
  Placed p(image, order);
  std::vector<SampleRecord> &records = p.records;
  std::vector<double> &xs = p.xs, &ys = p.ys;
  auto packet = std::make_unique<RayPacket>();
  packet->count = 0;
  for (int j = 0; j < kPacketRays; ++j) packet->survival[j] = 0.0f;
  image.generateCameraRays(*packet, 24, records.data(), xs.data(), ys.data(), &core, 1, order);
  image.generateCameraRays(*packet, 16, records.data() + 24, xs.data() + 24, ys.data() + 24, &core, 1, order);
  ASSERT_EQ(packet->count, 40u);
  // Depth of field is off: every lens number is 0.
  EXPECT_EQ(camera.lens, std::vector<float>(32, 0.0f));
  for (int j = 0; j < 40; ++j) {
    const RTRay &c = packet->rays[j];
    EXPECT_EQ(c.survival, 1.0f) << j;
    EXPECT_EQ(packet->throughput[1][j], 1.0f) << j;
    EXPECT_EQ(c.sample, &records[size_t(j)]);
    EXPECT_EQ(c.rayFlags & 0x18001, 0x18001);
    EXPECT_EQ(packet->flags[j], 0x18001);
    EXPECT_EQ(packet->hitDistance[j], 1e18);
    EXPECT_EQ(packet->directionSign[2][j], 1);
    EXPECT_EQ(packet->inverseDirection[2][j], -1.0);
    EXPECT_EQ(c.ownDiff[3].x, 3.0f);
    EXPECT_FLOAT_EQ(packet->direction[0][j], float((records[size_t(j)].x - w / 2.0) / w));
  }
  // Depth of field on: each ray's lens numbers are its sample's dimension 23.
  core.sd.params.dof.on = 1;
  packet->count = 0;
  image.generateCameraRays(*packet, 16, records.data(), xs.data(), ys.data(), &core, 1, order);
  ASSERT_EQ(camera.lens.size(), 32u);
  for (int j = 0; j < 16; ++j) {
    const SampleRecord &r = records[size_t(j)];
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(camera.lens[size_t(16 * k + j)],
                float(lowDiscrepancySampleD(uint32_t(r.seed), uint32_t(r.sampleIndex), 23, uint32_t(k))))
          << j << " " << k;
  }
  EXPECT_NE(camera.lens, std::vector<float>(32, 0.0f));
  core.sd.params.dof.on = 0;
  // A zero direction gets inverse directions of 1e18 and no unit direction.
  rtcamera::PinholeCamera pinhole(w, h);
  core.sd.camera = &pinhole;
  packet->count = 0;
  const double centre[2] = {w / 2.0, h / 2.0};
  image.generateCameraRays(*packet, 1, records.data(), centre, centre + 1, &core, 0, order);
  EXPECT_EQ(packet->inverseDirection[0][0], 1e18);
  EXPECT_EQ(packet->rays[0].unitDirection.z, -1.0f);
  EXPECT_EQ(packet->throughput[0][0], 1.0f);
}

// Camera rays through the ray server onto a floor: every ray finds the floor
// at the distance the plane gives.
TEST(CameraRays, TracedThroughTheRayServer) {
  const int w = 16, h = 8;
  LumoTest::FakeRenderer core(1);
  rtcamera::PinholeCamera camera(w, h);
  core.sd.camera = &camera;
  RTRayserver rs;
  // A plane z = -5 over [-10, 10]^2.
  const float a[9] = {-10, -10, -5, 10, -10, -5, 10, 10, -5};
  const float b[9] = {-10, -10, -5, 10, 10, -5, -10, 10, -5};
  rs.addTriangle(nullptr, rs.nextTag(), a);
  rs.addTriangle(nullptr, rs.nextTag(), b);
  ASSERT_EQ(rs.build(1, 0, nullptr, nullptr), 1);
  RTImageBuffer image;
  image.setup(w, h, nullptr, nullptr, nullptr);
  const WorkOrder order = orderFor(0, 64);
  Placed p(image, order);
  std::vector<SampleRecord> &records = p.records;
  std::vector<double> &xs = p.xs, &ys = p.ys;
  auto packet = std::make_unique<RayPacket>();
  packet->count = 0;
  image.generateCameraRays(*packet, 64, records.data(), xs.data(), ys.data(), &core, 0, order);
  rs.tracePacket(0, *packet);
  for (int j = 0; j < 64; ++j) {
    EXPECT_EQ(packet->hit[j], 1) << j;
    EXPECT_DOUBLE_EQ(packet->hitDistance[j], 5.0) << j;
    EXPECT_NEAR(packet->rays[j].hitPoint.z, -5.0f, 1e-5f);
  }
  EXPECT_EQ(rs.raysTraced(), 64u);
}

} // namespace rtimage
