// Building the scrambled tables and the lookup.
#include "plugins/misc/base/low_discrepancy.h"

#include <mutex>
#include <utility>
#include <vector>

namespace LUtils {

// Builds two digit-scrambled permutation tables from fixed seeds and turns a sample index into a
// fraction by looking its digits up in them. This generator drives the shuffles in build, so the
// same seeds give the same tables in every process. Each lookup first passes through the once-only
// initialisation, then hashes its arguments to 32 bits and reads the tables without a lock.
double Lcg48::uniform() {
  state = (state * 0x5DEECE66Dull + 11u) & ((uint64_t(1) << 48) - 1);
  return double(uint32_t(state >> 18)) * 9.313225746154785e-10;
}

void ScrambledTable::build(uint32_t base, int digits, uint64_t seed, bool invert) {
  clear();
  rng.state = seed;
  uint32_t n = 1;
  for (int d = 0; d < digits; d++) n *= base;
  auto *t = new uint16_t[n];
  std::vector<uint16_t> q(n);
  std::vector<uint32_t> p(base);
  for (uint32_t l = 0; l < base; l++) p[l] = l;
  t[0] = 0;
  uint32_t b = 1;
  for (int d = 0; d < digits; d++) {
    for (uint32_t k = 0; k < b; k++) {
      // Shuffles the digits afresh for each position: j falls in e to base - 1, so p stays a
      // permutation.
      for (uint32_t e = 0; e + 1 < base; e++) {
        uint32_t j = e + uint32_t(double(base - e) * rng.uniform());
        if (j > base - 1) j = base - 1;
        std::swap(p[e], p[j]);
      }
      // Index digits come out in reverse order, the first as the most significant. With two
      // unshuffled binary digits the table would be 0, 2, 1, 3. Results go to q because t[k] is
      // still being read.
      for (uint32_t l = 0; l < base; l++) q[k + l * b] = uint16_t(p[l] + base * t[k]);
    }
    for (uint32_t i = 0; i < b * base; i++) t[i] = q[i];
    b *= base;
  }
  if (invert) {
    // Stores the inverse permutation, reusing q as scratch: where t[5] was 9, t[9] becomes 5.
    for (uint32_t k = 0; k < n; k++) q[t[k]] = uint16_t(k);
    for (uint32_t k = 0; k < n; k++) t[k] = q[k];
  }
  entries = t;
  count = n;
  scale = double(n) * double(n);
}

void ScrambledTable::clear() {
  delete[] entries;
  entries = nullptr;
  count = 0;
  scale = 0.0;
}

void LowDiscrepancyTables::init() {
  if (built) return;
  base3.build(3, 10, 2, false);
  base2.build(2, 16, 1, true);
  built = true;
}

void LowDiscrepancyTables::freeTables() {
  clearScramble(base3);
  clearScramble(base2);
  built = false;
}

LowDiscrepancyTables &lowDiscrepancyTables() {
  static LowDiscrepancyTables tables;
  return tables;
}

void initLowDiscrepancyTables() {
  static std::once_flag once;
  std::call_once(once, [] { lowDiscrepancyTables().init(); });
}

double lowDiscrepancySampleD(uint32_t offset, uint32_t index, uint32_t dimension, uint32_t component, int) {
  initLowDiscrepancyTables();
  const LowDiscrepancyTables &tables = lowDiscrepancyTables();
  const uint16_t *t2 = tables.base2.entries;
  // Components 0 and 1 share m and thus the same v; only the conversion below differs.
  const uint32_t m = dimension + (component >> 1);
  const uint32_t h = (offset << 8) + index + (m << 10) + (index >> 16) * 239u * m;
  const uint32_t v = (uint32_t(t2[h & 0xFFFFu]) << 16) + t2[h >> 16];
  if ((component & 1u) == 0) return double(v) / 4294967296.0;
  // Swaps halves, bytes, nibbles, pairs and bits in turn, which reverses all 32 bits of v.
  uint32_t r = (v << 16) | (v >> 16);
  r = ((r & 0x00FF00FFu) << 8) | ((r & 0xFF00FF00u) >> 8);
  r = ((r & 0x0F0F0F0Fu) << 4) | ((r & 0xF0F0F0F0u) >> 4);
  r = ((r & 0x33333333u) << 2) | ((r & 0xCCCCCCCCu) >> 2);
  r = ((r & 0x55555555u) << 1) | ((r & 0xAAAAAAAAu) >> 1);
  const uint32_t g = 59049;
  const uint16_t *t3 = tables.base3.entries;
  // Two ten-digit lookups give twenty base-3 digits over 3^20. r / g can reach 72735, past the
  // 59049 entries, so the second remainder keeps the index inside the table.
  return (double(t3[r % g]) * g + double(t3[(r / g) % g])) / 3486784401.0;
}

float lowDiscrepancySample(uint32_t offset, uint32_t index, uint32_t dimension, uint32_t component, int unused) {
  return float(lowDiscrepancySampleD(offset, index, dimension, component, unused));
}

} // namespace LUtils
