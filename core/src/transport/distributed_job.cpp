// The renderer's side of a distributed render: its scene and command-queue
// interfaces, the distributed tasks of a render, render data on the client
// and through the client on a slave, and the hosts of regions.
#include <cstdlib>

#include "core/include/lumo/command_queue.h"
#include "core/include/lumo/distributed_task.h"
#include "core/include/lumo/interface_ids.h"
#include "core/include/lumo/lumo_scene.h"
#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/render_interfaces.h"
#include "core/include/lumo/sequence_interfaces.h"
#include "core/src/transport/bucket_queue.h"

namespace LUtils {

namespace {
class RendererSceneAccess : public LumoRendererSceneAccess {
public:
  RendererSceneAccess(PluginBase *owner, LumoScene *scene) : LumoRendererSceneAccess(scene), owner_(owner) {}
  PluginBase *getPlugin() override { return owner_; }

private:
  PluginBase *owner_;
};
} // namespace

struct LumoPluginRenderer::Interfaces {
  Interfaces(LumoPluginRenderer *r, PluginManager *m)
      : manager(m), scene(m, nullptr), queue(r, scene.getCommandQueue()), access(r, &scene) {}
  PluginManager *manager;
  LumoScene scene;
  CommandQueueAccess queue;
  RendererSceneAccess access;
};

LumoScene *LumoPluginRenderer::getScene() {
  PluginManager *m = getPluginManager();
  if (!m) return nullptr;
  std::lock_guard<std::mutex> lock(taskMutex);
  // Made once for the manager; pointers handed out stay valid while the
  // renderer lives.
  if (!interfaces) interfaces = std::make_shared<Interfaces>(this, m);
  return &interfaces->scene;
}

PluginInterface *LumoPluginRenderer::newInterface(uint64_t id) {
  if (id == EXT_COMMAND_QUEUE || id == EXT_LUMORENDERER_SCENEACCESS) {
    if (!getScene()) return nullptr;
    if (id == EXT_COMMAND_QUEUE) return &interfaces->queue;
    return &interfaces->access;
  }
  return LumoRenderer::newInterface(id);
}

int LumoPluginRenderer::registerDistributedTask(DRTask *task) {
  std::lock_guard<std::mutex> lock(taskMutex);
  tasks.push_back(task);
  return int(tasks.size());
}

DRTask *LumoPluginRenderer::distributedTask(int id) {
  std::lock_guard<std::mutex> lock(taskMutex);
  return id >= 1 && size_t(id) <= tasks.size() ? tasks[size_t(id - 1)] : nullptr;
}

void LumoPluginRenderer::startTasks() {
  std::vector<DRTask *> list;
  {
    std::lock_guard<std::mutex> lock(taskMutex);
    list = tasks;
  }
  for (DRTask *t : list)
    if (t) {
      t->readRendererValue(this);
      t->start();
    }
}

void LumoPluginRenderer::stopTasks() {
  std::vector<DRTask *> list;
  {
    std::lock_guard<std::mutex> lock(taskMutex);
    list.swap(tasks);
  }
  const bool cut = wasAborted() || hasFailed();
  for (DRTask *t : list)
    if (t) {
      if (cut)
        t->halt();
      else
        t->stop();
    }
}

int LumoPluginRenderer::getRenderData(const unsigned char *requester, int taskId, int dataIndex, int reserved,
                                      int frame, void **buffer, int *size) {
  if (!buffer || !size) return kRenderDataFailed;
  *buffer = nullptr;
  *size = 0;
  static const unsigned char local[kRequesterBytes] = {0};
  if (!requester) requester = local;
  if (distributedLink && !clientLink)
    return distributedLink->remoteRenderData(requester, taskId, dataIndex, reserved, frame, buffer, size);
  DRTask *task = distributedTask(taskId);
  if (!task) return kRenderDataFailed;
  void *data = nullptr;
  int bytes = 0;
  const int result = task->getRenderData(requester, dataIndex, reserved, frame, &data, &bytes);
  if (result != kRenderDataReady) {
    std::free(data);
    return result;
  }
  if (bytes < 0 || (bytes > 0 && !data)) {
    std::free(data);
    return kRenderDataFailed;
  }
  *buffer = data;
  *size = bytes;
  return kRenderDataReady;
}

int LumoPluginRenderer::setRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) {
  if (count < 0 || int64_t(bytes) != int64_t(count) * kRenderDataItemBytes || (count > 0 && !items)) return 1;
  if (distributedLink && !clientLink)
    return distributedLink->remoteSetRenderData(taskId, count, restart, epoch, items, bytes);
  DRTask *task = distributedTask(taskId);
  if (!task) return 1;
  return task->setRenderData(0, count, restart, epoch, items, bytes);
}

void LumoPluginRenderer::hostFailed(int host) {
  if (distributedLink && host > 0) distributedLink->hostFailed(host);
}

std::string LumoPluginRenderer::getHostIP(int host) {
  if (distributedLink) return distributedLink->hostIP(host);
  return host == 0 ? "127.0.0.1" : "";
}

std::string LumoPluginRenderer::getHostName(int host) {
  if (distributedLink) return distributedLink->hostName(host);
  return host == 0 ? "localhost" : "";
}

void LumoPluginRenderer::setCameraRaySampler(LumoCamera *camera, int mode, LumoCamera *) {
  LumoSequenceData *sd = getSequenceData();
  if (!sd || (mode != 0 && mode != 2)) return;
  // The image loop asks the installed camera for every ray, so a new object
  // or a new type takes effect with the next ray: installing it is all.
  sd->camera = camera;
}

} // namespace LUtils
