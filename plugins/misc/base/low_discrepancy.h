// Scrambled radical-inverse permutation tables (base 2 and base 3) and the
// lookup that turns a sample index and a dimension into a number in [0, 1).
#pragma once

#include <cstdint>

namespace LUtils {

// The 48-bit linear congruential generator that shuffles the digits.
struct Lcg48 {
  uint64_t state = 0;
  // Advances the state and returns its top 30 bits scaled to [0, 1).
  double uniform();
};

// One permutation table of base^digits 16-bit entries. The generator state
// survives clear.
struct ScrambledTable {
  uint16_t *entries = nullptr;
  uint32_t count = 0;
  double scale = 0.0;
  Lcg48 rng;

  // Rebuilds the table; the generator restarts from seed.
  void build(uint32_t base, int digits, uint64_t seed, bool invert);
  void clear();
};

// One object per plug-in library. Built once before sampling (the first
// render begin, or the first lookup), read-only afterwards: lookups take no
// lock. Freed at library unload.
class LowDiscrepancyTables {
public:
  LowDiscrepancyTables() = default;
  ~LowDiscrepancyTables() { freeTables(); }
  LowDiscrepancyTables(const LowDiscrepancyTables &) = delete;
  LowDiscrepancyTables &operator=(const LowDiscrepancyTables &) = delete;

  // Builds both tables unless they are built.
  void init();
  void clearScramble(ScrambledTable &table) { table.clear(); }
  void freeTables();

  ScrambledTable base3; // 59049 entries
  ScrambledTable base2; // 65536 entries, inverted
  bool built = false;
};

// The library's tables.
LowDiscrepancyTables &lowDiscrepancyTables();
// Builds the library's tables once (safe from several threads).
void initLowDiscrepancyTables();

// Component parity picks base 2 (even) or base 3 (odd); the fifth argument
// is accepted and ignored. Builds the tables on first use.
double lowDiscrepancySampleD(uint32_t offset, uint32_t index, uint32_t dimension, uint32_t component, int unused = 0);
float lowDiscrepancySample(uint32_t offset, uint32_t index, uint32_t dimension, uint32_t component, int unused = 0);

} // namespace LUtils
