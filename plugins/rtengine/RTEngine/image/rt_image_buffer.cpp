// The image buffer's work orders, restart counters and restart hand-shake.
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"

#include <chrono>
#include <thread>

#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "utils/threads/atomics.h"

namespace LUtils {

namespace {

constexpr uint32_t kUnsetEpoch = 0xFFFFFFFFu;
// The sample rate is measured over at least this long.
constexpr uint32_t kRatePeriodMs = 500;

} // namespace

RTImageBuffer::RTImageBuffer() : rateTick(tickMs()) {}

uint32_t RTImageBuffer::tickMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RTImageBuffer::setup(int w, int h, void *wnd, ThreadManager *, RTRenderer *r) {
  SectionGuard<SpinCriticalSection> guard(lock);
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  const uint64_t tiles = uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
  uint64_t positions = 0;
  for (int level = 64; level >= 1; --level) levelStart[level] = positions += tiles;
  levelStart[0] = positions + uint64_t(width) * uint64_t(height);
  renderer = r;
  window = wnd;
  stopRequested.store(0);
  restartCounters();
}

void RTImageBuffer::restartCounters() {
  epoch = (epoch == kUnsetEpoch ? 0 : epoch) + 1;
  restartSample = handedOut;
  rateSamples = 0;
  handedOut = 0;
  itemsTaken = 0;
}

void RTImageBuffer::stop() {
  stopRequested.store(1);
  while (running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  window = nullptr;
}

bool RTImageBuffer::packWorkOrder(unsigned char *buffer, int64_t samples) {
  SectionGuard<SpinCriticalSection> guard(lock);
  WorkOrder order;
  const RTCamera camera = RTEngineState::instance().camera();
  order.eye = camera.eye;
  order.target = camera.target;
  order.up = camera.up;
  order.restartCount = restartCount;
  order.firstSample = handedOut;
  order.sampleCount = samples;
  order.restartSample = restartSample;
  if (renderer) {
    order.traceDepth = atomicRead(&renderer->traceDepth);
    order.samplesPerPixel = atomicRead(&renderer->samplesPerPixel);
    order.useGI = atomicRead(&renderer->useGI);
    order.coherentTracing = atomicRead(&renderer->coherentTracing);
  }
  if (epoch == kUnsetEpoch) epoch = 0;
  order.epoch = epoch;
  order.write(buffer);

  handedOut += uint64_t(samples);
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const uint64_t threshold = handedOut <= levelStart[1] ? pixels / 8 : pixels;
  const uint32_t now = tickMs();
  const uint32_t elapsed = now - rateTick;
  if (rateSamples >= threshold && elapsed >= kRatePeriodMs) {
    samplesPerSecond = float(double(rateSamples) / (elapsed * 0.001));
    rateTick = now;
    rateSamples = 0;
  }
  rateSamples += uint64_t(samples);
  return true;
}

void RTImageBuffer::takeSamples(const unsigned char *items, int count, int, uint32_t bundleEpoch) {
  SectionGuard<SpinCriticalSection> guard(lock);
  if (bundleEpoch != kUnsetEpoch) {
    if (epoch == kUnsetEpoch || bundleEpoch > epoch) epoch = bundleEpoch;
  }
  if (!items || count <= 0 || bundleEpoch != epoch || epoch == kUnsetEpoch) return;
  itemsTaken += uint64_t(count);
}

void RTImageBuffer::setThreadEvents(int count) {
  threadEvents.clear();
  for (int i = 0; i < count; ++i) threadEvents.push_back(std::make_unique<Event>(0));
}

void RTImageBuffer::acknowledgeReset(int threadIndex) {
  if (threadIndex >= 0 && threadIndex < int(threadEvents.size())) threadEvents[size_t(threadIndex)]->set();
}

bool RTImageBuffer::acknowledged(int threadIndex, int timeoutMs) {
  if (threadIndex < 0 || threadIndex >= int(threadEvents.size())) return false;
  return threadEvents[size_t(threadIndex)]->wait(timeoutMs);
}

} // namespace LUtils
