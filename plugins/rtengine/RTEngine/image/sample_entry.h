// SampleEntry: one entry of the sample store, as a level slot or the
// accumulation buffer holds it: colour sums, sample count and the value of
// the sample (the low 32 bits of its restart count, -1 when empty). The
// same 40 bytes are shared between the engine processes of one machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LUtils {

struct SampleEntry {
  double r = 0.0, g = 0.0, b = 0.0;
  int32_t count = 0;
  int32_t reserved0 = 0;
  int32_t value = 0;
  int32_t reserved1 = 0;
};

// Processes of one machine read each other's entries in place: the fields
// keep these offsets, little-endian.
static_assert(sizeof(SampleEntry) == 40, "sample entries are 40 bytes");
static_assert(offsetof(SampleEntry, count) == 24 && offsetof(SampleEntry, value) == 32, "entry layout");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "entries are little-endian in place");

} // namespace LUtils
