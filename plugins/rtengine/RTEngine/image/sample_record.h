// SampleRecord: one sample of a work order, through which every ray of the
// sample's path reaches it (its numbers, its colour sum and its work order).
#pragma once

#include <cstdint>

#include "utils/math/color.h"

namespace LUtils {

struct WorkOrder;

// Owned by the camera packet task of one render thread; only that thread
// writes it.
struct SampleRecord {
  double x = 0.0, y = 0.0; // image position in pixels, sub-pixel offset included
  Color colourSum{0.0f};   // what the sample's paths delivered
  int32_t sampleIndex = 0; // index of the low-discrepancy lookups
  int32_t seed = 0;        // offset of the low-discrepancy lookups
  const WorkOrder *workOrder = nullptr;
  uint64_t reserved = 0;
  int64_t restartCount = 0; // of the work order
  float roulette = 0.0f;    // the one random number of the path's roulette
  int32_t level = 0;        // 0..63 preview levels (a sample per 8 x 8 tile), 64 and up full levels
};

} // namespace LUtils
