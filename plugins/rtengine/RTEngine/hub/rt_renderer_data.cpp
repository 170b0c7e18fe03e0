// The render-data hub: work orders with compressed scene changes.
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lumo/command_queue.h"
#include "lumo/render_interfaces.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/rtengine/RTEngine/hub/change_part.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "utils/messages/debug.h"
#include "utils/threads/atomics.h"

namespace LUtils {

namespace {

// Change streams of at most this many bytes carry no record (the stream's
// header alone) and are not sent.
constexpr int64_t kChangeHeaderOnly = 8;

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

} // namespace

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
  // The whole change part must fit the 32-bit length and the buffer size.
  const bool sendChanges = changeBytes > kChangeHeaderOnly && changeBytes <= INT32_MAX / 2;
  const size_t room = sendChanges ? changePartRoom(size_t(changeBytes)) : 0;
  auto *out = static_cast<unsigned char *>(std::malloc(size_t(WorkOrder::kBytes) + room));
  if (!out) return kRenderDataLater;

  const int bundle = std::min(atomicRead(&renderer->bundleSize), kMaxBundleSize);
  int64_t samples = int64_t(bundle > 0 ? bundle : 0) * kSamplesPerBundle;
  if (queue && (queue->hasChanges() || nextIndex != from)) samples = 0;

  bool packed;
  if (distributedMode.load() && isLocalRequester(requester)) {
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
    auto *changes = static_cast<unsigned char *>(std::malloc(size_t(changeBytes)));
    const int64_t copied = changes ? queue->copySceneChangesToBuffer(changes, from, nullptr, changeBytes) : 0;
    // Without a change part the order goes alone; the requester, given no
    // samples, asks again for the changes.
    const size_t part =
        copied > kChangeHeaderOnly ? writeChangePart(out + kChangeLengthOffset, room, changes, size_t(copied)) : 0;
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
