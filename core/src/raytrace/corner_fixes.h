// CornerFixes: the registered corners of the stored triangles whose stored
// form (first corner and edges) does not add back up to them exactly.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace LUtils {

// The exact test must see the corners a generator registered, bit for bit,
// or two faces sharing an edge could open a crack between them. For most
// triangles p0 + (p1 - p0) rounds back to p1; for the others the `Floats`
// floats they need are kept here, in record order. One bit per record and a
// count per 64 records find them.
template <int Floats> class CornerFixes {
public:
  // Forgets everything and makes room for the flags of `records` records.
  void reset(size_t records) {
    bits_.assign((records + 63) / 64, 0);
    rank_.clear();
    values_.clear();
  }
  // Marks a record as needing its corners. Threads may mark at once when
  // each writes whole words of 64 records.
  void mark(size_t record) { bits_[record >> 6] |= uint64_t(1) << (record & 63); }
  // After the marks: room for the marked records' floats, filled with set().
  void index() {
    rank_.resize(bits_.size());
    uint32_t n = 0;
    for (size_t w = 0; w < bits_.size(); w++) {
      rank_[w] = n;
      n += uint32_t(__builtin_popcountll(bits_[w]));
    }
    values_.resize(size_t(n) * Floats);
  }
  bool has(size_t record) const { return (bits_[record >> 6] >> (record & 63)) & 1; }
  void set(size_t record, const float *v) { std::memcpy(slot(record), v, sizeof(float) * Floats); }
  const float *get(size_t record) const { return slot(record); }
  uint64_t bytes() const {
    return bits_.capacity() * sizeof(uint64_t) + rank_.capacity() * sizeof(uint32_t) +
           values_.capacity() * sizeof(float);
  }
  void clear() {
    std::vector<uint64_t>().swap(bits_);
    std::vector<uint32_t>().swap(rank_);
    std::vector<float>().swap(values_);
  }

private:
  float *slot(size_t record) { return values_.data() + size_t(position(record)) * Floats; }
  const float *slot(size_t record) const { return values_.data() + size_t(position(record)) * Floats; }
  uint32_t position(size_t record) const {
    uint64_t below = bits_[record >> 6] & ((uint64_t(1) << (record & 63)) - 1);
    return rank_[record >> 6] + uint32_t(__builtin_popcountll(below));
  }

  std::vector<uint64_t> bits_;
  std::vector<uint32_t> rank_;
  std::vector<float> values_;
};

// Whether first + (corner - first), in float, gives the corner back bit for
// bit on all three axes.
inline bool edgeRoundTrips(const float *first, const float *corner) {
  for (int k = 0; k < 3; k++) {
    float back = first[k] + (corner[k] - first[k]);
    if (std::memcmp(&back, &corner[k], sizeof(float)) != 0) return false;
  }
  return true;
}

} // namespace LUtils
