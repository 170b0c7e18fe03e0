// The render-data hub over the core renderer's command queue: work orders
// read back by Python's struct and zlib, the change part and changes sent in
// parts, the distributed mode, an inactive hub, and the change part's room
// against zlib's bound.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "lumo/command_queue.h"
#include "lumo/dr_settings.h"
#include "lumo/lumo_init.h"
#include "lumo/lumo_scene.h"
#include "lumo/plugin_host.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/warning_target.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_stream.h"
#include "plugins/rtengine/RTEngine/hub/change_part.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/recording_progress.h"
#include "utils/messages/debug.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

const unsigned char kLocalRequester[kRequesterBytes] = {0};
const unsigned char kSlaveRequester[kRequesterBytes] = {127, 0, 0, 1, 0x4e, 0x20, 0, 0};

struct HubBuffer {
  int result = -1;
  std::vector<unsigned char> bytes;
  bool null = true;
};

class HubTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(lumoInit(1, nullptr), 1);
    manager = newDefaultPluginManager();
    core = std::make_unique<LumoPluginRenderer>();
    core->init(manager);
    auto *access = static_cast<CommandQueueAccess *>(core->newInterface(EXT_COMMAND_QUEUE));
    ASSERT_NE(access, nullptr);
    queue = access->getCommandQueue();
    saved = RTEngineState::instance().camera();
    RTCamera camera;
    camera.eye = Vector(1.0f, 2.0f, 3.0f);
    camera.target = Vector(4.0f, 5.0f, 6.0f);
    camera.up = Vector(0.0f, 0.0f, 1.0f);
    RTEngineState::instance().setCamera(camera);
    hub().coreRenderer.store(core.get());
    hub().imageBuffer.setup(64, 64, nullptr, nullptr, &engine);
    hub().start();
  }
  void TearDown() override {
    RTEngineState::instance().setCamera(saved);
    core.reset();
    deleteDefaultPluginManager(manager);
    lumoDone();
  }
  RTRendererData &hub() { return *engine.data; }
  HubBuffer request(int index, const unsigned char *requester = kLocalRequester) {
    void *buffer = nullptr;
    int size = -1;
    HubBuffer out;
    out.result = hub().getRenderData(requester, index, 0, 0, &buffer, &size);
    out.null = buffer == nullptr;
    if (buffer) out.bytes.assign(static_cast<unsigned char *>(buffer), static_cast<unsigned char *>(buffer) + size);
    std::free(buffer);
    return out;
  }
  // Records of one closed batch: a create with a compressible payload.
  void addBatch() {
    const std::string payload(600, 'p');
    queue->add(kChangeCreatePlugin, 2004101901, 77, payload.data(), uint32_t(payload.size()));
    queue->add(kChangeEndOfBatch, 0, 0, nullptr, 0);
  }

  PluginManager *manager = nullptr;
  std::unique_ptr<LumoPluginRenderer> core;
  CommandQueue *queue = nullptr;
  RTRenderer engine;
  RTCamera saved;
};

void writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(HubTest, WorkOrdersReadByPythonStructAndZlib) {
  addBatch();
  const uint32_t end = queue->count();
  DebugCapture debug;
  const HubBuffer current = request(int(end));
  const HubBuffer behind = request(0);
  std::vector<unsigned char> changes(size_t(queue->copySceneChangesToBuffer(nullptr, 0, nullptr)));
  queue->copySceneChangesToBuffer(changes.data(), 0, nullptr);
  // A batch begun and not yet closed: the requester is told to wait.
  queue->add(kChangeParamValue, 2004101901, 77, "v", 1);
  const HubBuffer pending = request(int(queue->count()));
  for (const HubBuffer *b : {&current, &behind, &pending}) ASSERT_EQ(b->result, kRenderDataReady);
  EXPECT_EQ(debug.text().rfind("Network traffic compression ratio ", 0), 0u) << debug.text();

  char folder[] = "/tmp/rt_hub_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  writeFile(dir + "/current.bin", current.bytes);
  writeFile(dir + "/behind.bin", behind.bytes);
  writeFile(dir + "/behind.changes", changes);
  writeFile(dir + "/pending.bin", pending.bytes);
  const std::string cmd = "python3 " + LumoTest::inBuild(WORK_ORDER_CHECK) + " " + dir;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  for (const char *name : {"current.bin", "behind.bin", "behind.changes", "pending.bin"})
    std::remove((dir + "/" + name).c_str());
  rmdir(folder);

  // The orders advance through the image's sample sequence.
  EXPECT_EQ(WorkOrder::read(behind.bytes.data()).firstSample, 8192u);
  EXPECT_EQ(hub().imageBuffer.handedOut, 8192u);
}

// A requester that applies every change part it gets and asks on from the
// index the part brings it to, until an order lets it sample.
struct CatchUp {
  std::vector<uint32_t> kinds;   // of the records received, in order
  std::vector<uint32_t> parts;   // each part's uncompressed bytes
  bool sampled = false;
};

TEST_F(HubTest, ChangesComeInPartsWithinTheLimitAndARecordLargerThanOneIsNamedAndSkipped) {
  LumoPluginHost host;
  ASSERT_NE(manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Node.so").c_str(), &host, nullptr),
            nullptr);
  auto *access = static_cast<LumoRendererSceneAccess *>(core->newInterface(EXT_LUMORENDERER_SCENEACCESS));
  ASSERT_NE(access, nullptr);
  LumoScene *scene = access->getScene();
  scene->setRecording(0);
  Plugin *node = scene->createPlugin(2004101811u, "large", 0);
  ASSERT_NE(node, nullptr);
  const uint64_t nodeId = node->getInstanceId();

  // A create of 640 bytes in the stream, a parameter change of 3,040 and the
  // batch's end of 40, behind the stream's header of 8.
  std::string createPayload("large\0", 6);
  createPayload.resize(600, 'p');
  std::string largePayload("user_attributes\0", 16);
  largePayload.resize(3000, 'v');
  // A slave is sent parts that fit a frame of the distributed transport
  // (its frame less 113 bytes and 1/2048 of it), however little they
  // compress.
  const struct {
    uint32_t limit;
    uint32_t frame; // 0: a local requester
    bool large;
    std::vector<uint32_t> parts, kinds;
    uint32_t named; // the limit the warning names
  } cases[] = {
      {kChangeBytesLimit, 0, false, {1968}, {2, 2, 2, 8}, 0},
      {1500, 0, false, {1288, 688}, {2, 2, 2, 8}, 0},
      {1500, 0, true, {648, 8, 688}, {2, 2, 8}, 1500},
      {700, 0, true, {648, 8, 688}, {2, 2, 8}, 700},
      {kChangeBytesLimit, 64u << 20, true, {4368}, {2, 3, 2, 8}, 0},
      {kChangeBytesLimit, 1000, true, {648, 8, 688}, {2, 2, 8}, 887},
      {700, 4096, false, {648, 648, 688}, {2, 2, 2, 8}, 0},
  };
  struct Settings {
    ~Settings() { clearDRSettings(); }
  } clearedAtTheEnd;
  RecordingProgress progress;
  WarningTarget target(&progress);
  for (const auto &c : cases) {
    const uint32_t from = queue->count();
    queue->add(kChangeCreatePlugin, 2004101901, nodeId, createPayload.data(), uint32_t(createPayload.size()));
    if (c.large) {
      queue->add(kChangeParamValue, 0, nodeId, largePayload.data(), uint32_t(largePayload.size()));
    } else {
      queue->add(kChangeCreatePlugin, 2004101901, nodeId, createPayload.data(), uint32_t(createPayload.size()));
    }
    queue->add(kChangeCreatePlugin, 2004101901, nodeId, createPayload.data(), uint32_t(createPayload.size()));
    queue->add(kChangeEndOfBatch, 0, 0, nullptr, 0);
    hub().changePartLimit = c.limit;
    LumoDRSettings settings;
    settings.maxFrameBytes = c.frame;
    setDRSettings(settings);
    hub().start();
    const unsigned char *requester = c.frame ? kSlaveRequester : kLocalRequester;
    progress.messages.clear();

    CatchUp caught;
    uint32_t reached = from;
    for (int order = 0; order < 8 && !caught.sampled; ++order) {
      const HubBuffer r = request(int(reached), requester);
      ASSERT_EQ(r.result, kRenderDataReady);
      ASSERT_GE(r.bytes.size(), size_t(WorkOrder::kBytes));
      if (c.frame) {
        EXPECT_LE(r.bytes.size() + 8, c.frame);
      }
      if (WorkOrder::read(r.bytes.data()).sampleCount > 0) {
        caught.sampled = true;
        EXPECT_EQ(r.bytes.size(), size_t(WorkOrder::kBytes));
        break;
      }
      SceneChangeStream stream;
      ASSERT_TRUE(stream.inflate(r.bytes.data() + kChangeLengthOffset, r.bytes.size() - kChangeLengthOffset))
          << c.limit;
      caught.parts.push_back(getLE32(r.bytes.data() + kChangeLengthOffset));
      for (const SceneChangeRecord &record : stream.records()) caught.kinds.push_back(record.kind);
      ASSERT_GT(stream.dataIndex(), reached) << "a part that brings the requester nowhere";
      reached = stream.dataIndex();
    }
    EXPECT_TRUE(caught.sampled) << c.limit;
    EXPECT_EQ(reached, from + 4);
    EXPECT_EQ(caught.parts, c.parts) << c.limit;
    EXPECT_EQ(caught.kinds, c.kinds) << c.limit;
    for (uint32_t bytes : caught.parts) EXPECT_LE(bytes, c.named ? c.named : c.limit);

    // Another requester behind the same record: it is skipped again, and
    // named once.
    if (c.named) request(int(from + 1), requester);
    const std::vector<std::string> warnings = progress.at(MSG_WARNING);
    if (!c.named) {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
      continue;
    }
    EXPECT_EQ(warnings, std::vector<std::string>{"Node (instance " + std::to_string(nodeId) +
                                                 "), parameter user_attributes: the scene change " +
                                                 std::to_string(from + 1) + " (kind 3) takes 3040 bytes, more "
                                                 "than the " + std::to_string(c.named) +
                                                 " the real-time engine sends at once; it is not sent, and the "
                                                 "engine's view goes on without it"});
  }
  scene->deletePlugin(node, 0);
}

TEST_F(HubTest, SettingsOfTheRendererAndAHostReachTheOrder) {
  engine.traceDepth = 3;
  engine.samplesPerPixel = 4;
  engine.useGI = 0;
  engine.coherentTracing = 1;
  engine.bundleSize = 2;
  const struct {
    int bundle;
    int64_t samples;
  } bundles[] = {{2, 128}, {0, 0}, {-5, 0}, {1024, 65536}, {1025, 65536}, {INT32_MAX, 65536}};
  for (const auto &b : bundles) {
    engine.bundleSize = b.bundle;
    const HubBuffer r = request(0);
    ASSERT_EQ(r.bytes.size(), 88u);
    const WorkOrder w = WorkOrder::read(r.bytes.data());
    EXPECT_EQ(w.sampleCount, b.samples) << b.bundle;
    EXPECT_EQ(w.traceDepth, 3);
    EXPECT_EQ(w.samplesPerPixel, 4);
    EXPECT_EQ(w.useGI, 0);
    EXPECT_EQ(w.coherentTracing, 1);
  }
}

TEST_F(HubTest, DistributedModeLeavesLocalOrdersUnfilled) {
  addBatch();
  hub().distributedMode.store(1);
  const HubBuffer local = request(0);
  ASSERT_EQ(local.result, kRenderDataReady);
  ASSERT_GT(local.bytes.size(), 92u);
  EXPECT_EQ(std::vector<unsigned char>(local.bytes.begin(), local.bytes.begin() + 88),
            std::vector<unsigned char>(88, 0));
  EXPECT_EQ(hub().imageBuffer.handedOut, 0u);
  const HubBuffer slave = request(int(queue->count()), kSlaveRequester);
  ASSERT_EQ(slave.bytes.size(), 88u);
  EXPECT_EQ(WorkOrder::read(slave.bytes.data()).sampleCount, 8192);
  EXPECT_EQ(WorkOrder::read(slave.bytes.data()).eye, Vector(1.0f, 2.0f, 3.0f));
}

TEST_F(HubTest, InactiveHubHandsOutNothingAndTakesNothing) {
  hub().stop();
  const HubBuffer r = request(0);
  EXPECT_EQ(r.result, kRenderDataLater);
  EXPECT_TRUE(r.null);
  const unsigned char items[17] = {};
  EXPECT_EQ(hub().setRenderData(0, 1, 0, 1, items, 17), kRenderDataInactive);
  hub().start();
  EXPECT_EQ(hub().setRenderData(0, 1, 0, 1, items, 17), kRenderDataReady);
  EXPECT_EQ(hub().imageBuffer.itemsTaken, 1u);
  // A bundle of another epoch is dropped.
  EXPECT_EQ(hub().setRenderData(0, 1, 0, 0, items, 17), kRenderDataReady);
  EXPECT_EQ(hub().imageBuffer.itemsTaken, 1u);
  // A count beyond the bytes given takes only the whole items there.
  const struct { int count, bytes, taken; } claims[] = {{5, 17, 1}, {1, 16, 0}, {1, 0, 0}, {1, -17, 0}, {-3, 17, 0}};
  for (const auto &c : claims) {
    const uint64_t before = hub().imageBuffer.itemsTaken;
    EXPECT_EQ(hub().setRenderData(0, c.count, 0, 1, items, c.bytes), kRenderDataReady);
    EXPECT_EQ(hub().imageBuffer.itemsTaken - before, uint64_t(c.taken)) << c.count << " in " << c.bytes;
  }
}

// The rate waits for an eighth of the pixels during the preview passes (all
// of them after) and half a second; the clock is moved instead of waited on.
TEST_F(HubTest, SampleRateWaitsForEnoughSamplesAndHalfASecond) {
  RTImageBuffer &image = hub().imageBuffer;
  unsigned char order[WorkOrder::kBytes];
  image.packWorkOrder(order, 256);
  image.rateTick -= 1000;
  image.packWorkOrder(order, 256);
  EXPECT_EQ(image.samplesPerSecond, 0.0f); // 256 of 512 counted at the check
  image.rateTick = RTImageBuffer::tickMs();
  image.packWorkOrder(order, 256);
  EXPECT_EQ(image.samplesPerSecond, 0.0f); // enough samples, too soon
  EXPECT_EQ(image.rateSamples, 768u);
  image.rateTick -= 1000;
  image.packWorkOrder(order, 256);
  EXPECT_GT(image.samplesPerSecond, 600.0f);
  EXPECT_LT(image.samplesPerSecond, 800.0f);
  EXPECT_EQ(image.rateSamples, 256u);
  EXPECT_EQ(image.handedOut, 1024u);
  EXPECT_EQ(image.levelStart[64], 64u);
  EXPECT_EQ(image.levelStart[1], 4096u);
  EXPECT_EQ(image.levelStart[0], 8192u);
}

TEST_F(HubTest, ReadsTheColourMultiplierOfTheSequenceCamera) {
  LumoSequenceData sd;
  LumoTest::RaylessCamera camera;
  camera.multiplier = Color(0.5f, 0.25f, 2.0f);
  sd.camera = &camera;
  ASSERT_EQ(core->beginSequence(&sd), 1);
  hub().readRendererValue(core.get());
  EXPECT_EQ(hub().cameraColorMultiplier, Color(0.5f, 0.25f, 2.0f));
  core->endSequence();
}

TEST_F(HubTest, WithoutACommandQueueEveryOrderCarriesSamples) {
  hub().coreRenderer.store(nullptr);
  const HubBuffer r = request(5);
  ASSERT_EQ(r.bytes.size(), 88u);
  EXPECT_EQ(WorkOrder::read(r.bytes.data()).sampleCount, 8192);
}

// A change part gets zlib's bound as its room (the room changes + changes /
// 500 + 12 once given to the stream is below the bound for short streams),
// so any changes compress and come back whole; a part that cannot be made in
// the room given is reported as none, with no length claimed.
TEST(ChangePart, RoomFollowsZlibsBoundAndAFailureWritesNoPart) {
  std::mt19937 random(7);
  for (size_t n = 9; n <= 300; ++n) {
    std::vector<unsigned char> changes(n);
    for (auto &c : changes) c = static_cast<unsigned char>(random());
    if (n <= 64) {
      EXPECT_LT(n + n / 500 + 12, compressBound(uLong(n))) << n;
    }
    std::vector<unsigned char> part(changePartRoom(n));
    EXPECT_GE(part.size(), 4 + compressBound(uLong(n)));
    const size_t written = writeChangePart(part.data(), part.size(), changes.data(), n);
    ASSERT_GT(written, 4u) << n;
    ASSERT_LE(written, part.size());
    EXPECT_EQ(uint32_t(part[0] | part[1] << 8 | part[2] << 16 | uint32_t(part[3]) << 24), uint32_t(n));
    std::vector<unsigned char> back(n);
    uLongf backSize = uLongf(n);
    ASSERT_EQ(uncompress(back.data(), &backSize, part.data() + 4, uLong(written - 4)), Z_OK);
    EXPECT_EQ(back, changes);
    // Too little room: zlib fails, and no part (nor its length) is written.
    std::vector<unsigned char> tight(n / 2, 0xAB);
    EXPECT_EQ(writeChangePart(tight.data(), tight.size(), changes.data(), n), 0u) << n;
    EXPECT_EQ(tight[0], 0xAB);
  }
  unsigned char tiny[4];
  EXPECT_EQ(writeChangePart(tiny, sizeof tiny, tiny, 1), 0u);
}

} // namespace
