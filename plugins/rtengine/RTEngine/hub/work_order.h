// WorkOrder: what a render thread is asked to render: the camera, a run of
// the image's sample sequence and the engine settings. On the wire it is the
// first 88 bytes of every render-data buffer, little-endian, field by field.
#pragma once

#include <cstdint>

#include "utils/math/vector.h"

namespace LUtils {

struct WorkOrder {
  static constexpr int kBytes = 88;

  Vector eye{0.0f, 0.0f, 0.0f};    // offset 0: camera position
  Vector target{0.0f, 0.0f, 0.0f}; // 12: the point looked at
  Vector up{0.0f, 0.0f, 0.0f};     // 24
  int64_t restartCount = 0;        // 36: restarts of the image so far
  uint64_t firstSample = 0;        // 44: first sample of the run since the last restart
  int64_t sampleCount = 0;         // 52: 0 while the requester must first apply scene changes
  uint64_t restartSample = 0;      // 60: the image's sample index at its last restart
  int32_t traceDepth = 0;          // 68: maximum path depth
  int32_t samplesPerPixel = 0;     // 72
  int32_t useGI = 0;               // 76: non-zero: gather indirect light
  int32_t coherentTracing = 0;     // 80
  uint32_t epoch = 0;              // 84: samples come back only for the current epoch

  void write(unsigned char *out) const;
  static WorkOrder read(const unsigned char *in);
};

// The item of the camera packet task is the work order.
using PacketImageTaskParams = WorkOrder;

// A work order's samples come in bundles of 64, bundle_size of them. A render
// thread keeps about 100 bytes a sample of its order and sees restarts and
// scene changes only between orders, so an order holds at most 65,536
// samples (some 7 MB a thread), whatever a setting or a client asks.
constexpr int64_t kSamplesPerBundle = 64;
constexpr int kMaxBundleSize = 1024;
constexpr int64_t kMaxOrderSamples = kMaxBundleSize * kSamplesPerBundle;

// A render-data buffer with scene changes carries, after the work order, the
// changes' uncompressed length (u32) and then their zlib stream.
constexpr int kChangeLengthOffset = WorkOrder::kBytes;
constexpr int kChangeStreamOffset = WorkOrder::kBytes + 4;

} // namespace LUtils
