// The renderer's distributed job: tasks registered per render, render data
// and bundles between the client's task and a slave, local requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumo/distributed_task.h"
#include "lumo/render_interfaces.h"
#include "lumo/transport.h"
#include "tests/core/transport/dr_hooks.h"
#include "tests/core/transport/loopback_fixtures.h"
#include "tests/support/render_fixtures.h"

using namespace LUtils;
using namespace dr_hooks;
using namespace loopback_fixtures;
using render_fixtures::RecordingProgress;
using render_fixtures::RenderSetup;

namespace {

// A client's task: answers `answer` (or `later` for data index 99), and
// keeps what reaches it.
class RecordingTask : public DRTask {
public:
  void readRendererValue(LumoRenderer *) override { calls.push_back("read"); }
  void start() override { calls.push_back("start"); }
  void stop() override { calls.push_back("stop"); }
  int getRenderData(const unsigned char *requester, int dataIndex, int, int frame, void **buffer, int *size) override {
    std::lock_guard<std::mutex> lock(mutex);
    requesters.emplace_back(reinterpret_cast<const char *>(requester), kRequesterBytes);
    frames.push_back(frame);
    if (dataIndex == 99) return kRenderDataLater;
    *buffer = std::malloc(answer.size());
    std::memcpy(*buffer, answer.data(), answer.size());
    *size = int(answer.size());
    return kRenderDataReady;
  }
  int setRenderData(int, int count, int restart, int epoch, const void *items, int bytes) override {
    std::lock_guard<std::mutex> lock(mutex);
    bundles.emplace_back(static_cast<const char *>(items), size_t(bytes));
    counts.push_back(count);
    restarts.push_back(restart);
    epochs.push_back(epoch);
    threads.push_back(std::this_thread::get_id());
    return 0;
  }
  std::string answer;
  std::mutex mutex;
  std::vector<std::string> calls, requesters, bundles;
  std::vector<int> frames, counts, restarts, epochs;
  std::vector<std::thread::id> threads;
};

// Registers the task at render begin (none on a slave, as an engine does);
// on a slave, at image begin, asks the client for render data twice and
// sends it ten bundles.
class TaskLightManager : public LumoGlobalLightManager {
public:
  // Through the renderer plug-ins are given.
  void renderBegin(LumoRenderer *pr) override {
    slave = pr->getSequenceData()->slaveMarker != 0;
    id = pr->registerDistributedTask(slave ? nullptr : task);
    second = pr->registerDistributedTask(nullptr);
  }
  void imageBegin(LumoRenderer *pr) override {
    if (!slave) return;
    const unsigned char zero[kRequesterBytes] = {0};
    void *buf = nullptr;
    int size = -1;
    ready = pr->getRenderData(zero, id, 3, 0, 5, &buf, &size);
    if (buf) got.assign(static_cast<char *>(buf), size_t(size));
    std::free(buf);
    buf = reinterpret_cast<void *>(1);
    later = pr->getRenderData(zero, id, 99, 0, 5, &buf, &size);
    laterBuffer = buf;
    laterSize = size;
    for (int i = 0; i < 10; ++i) {
      std::string items(size_t(17 * (i + 1)), '\0');
      for (size_t k = 0; k < items.size(); ++k) items[k] = char((k * 31 + size_t(i)) & 0xff);
      sent.push_back(items);
      pushes.push_back(pr->setRenderData(id, i + 1, 100 + i, 7, items.data(), int(items.size())));
    }
  }
  DRTask *task = nullptr;
  bool slave = false;
  int id = 0, second = 0, ready = -1, later = -1, laterSize = -1;
  void *laterBuffer = nullptr;
  std::string got;
  std::vector<std::string> sent;
  std::vector<int> pushes;
};

} // namespace

TEST(DistributedTasks, RenderDataAndBundlesCrossTheNetworkUnchanged) {
  const int w = 16, h = 8;
  RenderSetup slaveSide(w, h, 8, 1), clientSide(w, h, 8, 1);
  RecordingTask task;
  task.answer = randomBytes(88 + 1000);
  TaskLightManager clientManager, slaveManager;
  clientManager.task = &task;
  clientSide.sdata.globalLightManager = &clientManager;
  slaveSide.sdata.globalLightManager = &slaveManager;

  SlaveHooks slave(&slaveSide.sdata, &slaveSide.fdata);
  ServerScope server(&slaveSide.renderer, &slave, loopbackSettings());
  ClientHooks client("scene", nullptr, nullptr);
  ASSERT_TRUE(renderWithSlave(clientSide, client, server.port));

  // Ids in registration order on both sides; the slave registered none.
  EXPECT_EQ(clientManager.id, 1);
  EXPECT_EQ(slaveManager.id, 1);
  EXPECT_EQ(slaveManager.second, 2);
  EXPECT_EQ(slaveManager.ready, 0);
  EXPECT_EQ(slaveManager.got, task.answer);
  EXPECT_EQ(slaveManager.later, 2);
  EXPECT_EQ(slaveManager.laterBuffer, nullptr);
  EXPECT_EQ(slaveManager.laterSize, 0);
  EXPECT_EQ(slaveManager.pushes, std::vector<int>(10, 0));
  ASSERT_EQ(task.bundles.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(task.bundles[i], slaveManager.sent[i]);
    EXPECT_EQ(task.counts[i], int(i) + 1);
    EXPECT_EQ(task.restarts[i], 100 + int(i));
    EXPECT_EQ(task.epochs[i], 7);
    EXPECT_NE(task.threads[i], std::this_thread::get_id());
  }
  // The slave as requester: its IPv4 address and port, two zero bytes.
  ASSERT_EQ(task.requesters.size(), 2u);
  const std::string &req = task.requesters[0];
  EXPECT_EQ(req.substr(0, 4), std::string("\x7f\0\0\x01", 4));
  EXPECT_NE(req.substr(4, 2), std::string(2, '\0'));
  EXPECT_EQ(req.substr(6, 2), std::string(2, '\0'));
  EXPECT_EQ(task.frames[0], 5);
  // Started with the render, after reading the renderer; stopped at its end.
  EXPECT_EQ(task.calls, (std::vector<std::string>{"read", "start", "stop"}));
}

TEST(DistributedTasks, LocalRequestsAndBundleSizes) {
  RenderSetup setup(8, 8, 8, 1);
  RecordingTask task;
  task.answer = "abc";
  LumoPluginRenderer &r = setup.renderer;
  ASSERT_EQ(r.beginSequence(&setup.sdata), 1);
  const int id = r.registerDistributedTask(&task);
  EXPECT_EQ(id, 1);
  void *buf = nullptr;
  int size = 0;
  ASSERT_EQ(r.getRenderData(nullptr, id, 0, 0, 2, &buf, &size), 0);
  EXPECT_EQ(std::string(static_cast<char *>(buf), size_t(size)), "abc");
  std::free(buf);
  EXPECT_EQ(task.requesters[0], std::string(kRequesterBytes, '\0'));
  // Unknown tasks fail; a slave's missing task too.
  EXPECT_EQ(r.getRenderData(nullptr, 7, 0, 0, 0, &buf, &size), 1);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(r.registerDistributedTask(nullptr), 2);
  EXPECT_EQ(r.getRenderData(nullptr, 2, 0, 0, 0, &buf, &size), 1);
  // Items are 17 bytes each.
  const std::string items(34, 'x');
  struct Case {
    int count, bytes, result;
  } cases[] = {{2, 34, 0}, {2, 33, 1}, {2, 35, 1}, {-1, -17, 1}, {0, 0, 0}};
  for (const Case &c : cases) EXPECT_EQ(r.setRenderData(id, c.count, 0, 0, items.data(), c.bytes), c.result) << c.bytes;
  EXPECT_EQ(task.bundles.size(), 2u);
  r.endSequence();
  // Ids are per render.
  EXPECT_EQ(r.getRenderData(nullptr, id, 0, 0, 0, &buf, &size), 1);
}
