// The render-data hub: work orders with compressed scene changes.
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lumo/command_queue.h"
#include "lumo/dr_settings.h"
#include "lumo/lumo_scene.h"
#include "lumo/render_interfaces.h"
#include "lumo/renderer.h"
#include "lumo/scene_message.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/warning_target.h"
#include "plugins/rtengine/RTEngine/hub/change_part.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "utils/messages/debug.h"
#include "utils/pluginmanager/plugin_manager.h"
#include "utils/threads/atomics.h"

namespace LUtils {

namespace {

// Change streams of at most this many bytes carry no record (the stream's
// header alone) and are not sent.
constexpr int64_t kChangeHeaderOnly = 8;
// Around a render-data buffer on the wire: the reply's request number and
// result.
constexpr int64_t kDataReplyBytes = 8;

CommandQueue *commandQueueOf(LumoRenderer *core) {
  auto *access = core ? static_cast<CommandQueueAccess *>(core->newInterface(EXT_COMMAND_QUEUE)) : nullptr;
  return access ? access->getCommandQueue() : nullptr;
}

bool isLocalRequester(const unsigned char *requester) {
  if (!requester) return true;
  for (int i = 0; i < kRequesterBytes; ++i)
    if (requester[i]) return false;
  return true;
}

// The most bytes of changes whose part, even stored without compression,
// fits a frame of frameBytes with the order: zlib's bound adds less than
// 1/2048 of them and 13 bytes.
int64_t changesWithinFrame(uint32_t frameBytes) {
  const int64_t frame = frameBytes;
  const int64_t fixed = kDataReplyBytes + WorkOrder::kBytes + 4 + 13;
  return std::max<int64_t>(0, frame - fixed - (frame >> 11));
}

// The type name of the scene's plug-in with that instance id, or null.
const char *typeNameOf(LumoRenderer *core, uint64_t instanceId) {
  auto *access = core ? static_cast<LumoRendererSceneAccess *>(core->newInterface(EXT_LUMORENDERER_SCENEACCESS))
                      : nullptr;
  LumoScene *scene = access ? access->getScene() : nullptr;
  PluginManager *manager = scene ? scene->getPluginManager() : nullptr;
  Plugin *plugin = manager ? manager->findPlugin(instanceId) : nullptr;
  return plugin ? plugin->getTypeName() : nullptr;
}

// Says that the change at `index` is never sent: alone it is larger than an
// order may carry.
void warnChangeTooLarge(LumoRenderer *core, CommandQueue &queue, uint32_t index, uint32_t limit) {
  CommandQueue::RecordSummary record;
  if (!queue.summary(index, record)) return;
  const std::string instance = std::to_string(record.pluginId);
  MessagePlace place;
  place.pluginType = typeNameOf(core, record.pluginId);
  place.instance = instance.c_str();
  if (record.kind == kChangeParamValue && !record.name.empty()) place.parameter = record.name.c_str();
  const std::string text = "the scene change " + std::to_string(index) + " (kind " + std::to_string(record.kind) +
                           ") takes " + std::to_string(record.streamBytes) + " bytes, more than the " +
                           std::to_string(limit) +
                           " the real-time engine sends at once; it is not sent, and the engine's view goes on "
                           "without it";
  warn(sceneMessage(place, text.c_str()).c_str());
}

} // namespace

void RTRendererData::start() {
  frameBytes.store(currentDRSettings().maxFrameBytes);
  active.store(1);
}

void RTRendererData::readRendererValue(LumoRenderer *core) {
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  if (sd && sd->camera) cameraColorMultiplier = sd->camera->getColorMultiplier();
}

int RTRendererData::getRenderData(const unsigned char *requester, int requesterIndex, int, int, void **buffer,
                                  int *size) {
  *buffer = nullptr;
  *size = 0;
  if (!active.load()) return kRenderDataLater;
  SectionGuard<SpinCriticalSection> guard(lock);

  CommandQueue *queue = commandQueueOf(coreRenderer.load());
  const uint32_t from = uint32_t(requesterIndex);
  uint32_t nextIndex = from;
  const int64_t changeBytes = queue ? queue->copySceneChangesToBuffer(nullptr, from, &nextIndex) : 0;
  // More changes than one part may carry go in parts, each bringing the
  // requester as far as its records reach; the order keeps it from sampling
  // until it has them all.
  const bool sendChanges = changeBytes > kChangeHeaderOnly;
  const bool local = isLocalRequester(requester);
  const int64_t partBytes = std::min<int64_t>({changeBytes, changePartLimit, kChangeBytesLimit,
                                               local ? INT64_MAX : changesWithinFrame(frameBytes.load())});
  const size_t room = sendChanges ? changePartRoom(size_t(partBytes)) : 0;
  auto *out = static_cast<unsigned char *>(std::malloc(size_t(WorkOrder::kBytes) + room));
  if (!out) return kRenderDataLater;

  const int bundle = std::min(atomicRead(&renderer->bundleSize), kMaxBundleSize);
  int64_t samples = int64_t(bundle > 0 ? bundle : 0) * kSamplesPerBundle;
  if (queue && (queue->hasChanges() || nextIndex != from)) samples = 0;

  bool packed;
  if (distributedMode.load() && local) {
    // A local thread of a client that only shows its slaves' samples: the
    // order's fields mean nothing, but its bytes are defined.
    std::memset(out, 0, WorkOrder::kBytes);
    packed = true;
  } else {
    packed = imageBuffer.packWorkOrder(out, samples);
  }
  if (!packed) {
    std::free(out);
    return kRenderDataLater;
  }
  size_t total = WorkOrder::kBytes;
  if (queue && sendChanges) {
    auto *changes = static_cast<unsigned char *>(std::malloc(size_t(partBytes)));
    uint32_t reached = from;
    const int64_t copied = changes ? queue->copySceneChangesToBuffer(changes, from, &reached, partBytes) : 0;
    // A first record that alone does not fit would stop every requester
    // here for good: it is refused, and a part of no records moves the
    // requester past it.
    const bool refused = copied == kChangeHeaderOnly && reached == from && from < nextIndex;
    if (refused) {
      putLE32(changes + 4, from + 1);
      if (refusedChange != from) warnChangeTooLarge(coreRenderer.load(), *queue, from, uint32_t(partBytes));
      refusedChange = from;
    }
    // Without a change part the order goes alone; the requester, given no
    // samples, asks again for the changes.
    const size_t part = copied > kChangeHeaderOnly || refused
                            ? writeChangePart(out + kChangeLengthOffset, room, changes, size_t(copied))
                            : 0;
    if (part > 0) {
      debugPrintf("Network traffic compression ratio %f\n", double(copied) / double(part - 4));
      total += part;
    }
    std::free(changes);
  }
  *buffer = out;
  *size = int(total);
  return kRenderDataReady;
}

int RTRendererData::setRenderData(int, int count, int restart, int epoch, const void *items, int bytes) {
  if (!active.load()) return kRenderDataInactive;
  // A bundle from a slave is read no further than the bytes that came with
  // it, whatever count it claims.
  const int whole = bytes > 0 ? bytes / kRenderDataItemBytes : 0;
  imageBuffer.takeSamples(static_cast<const unsigned char *>(items), count < whole ? count : whole, restart,
                          uint32_t(epoch));
  return kRenderDataReady;
}

} // namespace LUtils
