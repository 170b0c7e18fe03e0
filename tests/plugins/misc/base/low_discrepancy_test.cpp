// The scrambled tables against an independent Python build of the same
// generator and shuffle, and the lookup's strata and branches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "plugins/misc/base/low_discrepancy.h"
#include "tests/support/build_paths.h"

using namespace LUtils;

namespace {

// Runs the reference script, which writes its tables to a temporary file, and reads them back as
// 16-bit words. A failed mkstemp or a non-zero exit gives an empty vector, which the caller's size
// check reports.
std::vector<uint16_t> pythonTables() {
  char path[] = "/tmp/ld_reference_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  const std::string cmd = std::string(PYTHON_EXE) + " " + LumoTest::inBuild(LD_REFERENCE_SCRIPT) + " " + path;
  std::vector<uint16_t> words;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Low byte first: the bytes 0x34 0x12 give 0x1234. The i + 1 bound leaves out an odd last
    // byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(uint16_t(bytes[i] | (bytes[i + 1] << 8)));
  }
  std::remove(path);
  return words;
}

TEST(LowDiscrepancyTables, PermutationsEqualToTheReferenceBuild) {
  initLowDiscrepancyTables();
  const LowDiscrepancyTables &t = lowDiscrepancyTables();
  ASSERT_TRUE(t.built);
  ASSERT_EQ(t.base2.count, 65536u);
  ASSERT_EQ(t.base3.count, 59049u);
  // A sample joins two table words, so each scale is the square of its table's size: 65536 * 65536
  // and 59049 * 59049.
  EXPECT_EQ(t.base2.scale, 4294967296.0);
  EXPECT_EQ(t.base3.scale, 3486784401.0);
  for (const ScrambledTable *table : {&t.base2, &t.base3}) {
    std::vector<int> seen(table->count, 0);
    for (uint32_t i = 0; i < table->count; i++) {
      // This must stay a fatal check, because the entry indexes seen on the next line.
      ASSERT_LT(table->entries[i], table->count);
      seen[table->entries[i]]++;
    }
    for (uint32_t v = 0; v < table->count; v++) ASSERT_EQ(seen[v], 1) << v;
  }
  const std::vector<uint16_t> ref = pythonTables();
  // The reference file holds the base-2 words first and the base-3 words straight after them.
  ASSERT_EQ(ref.size(), 65536u + 59049u);
  EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + 65536, t.base2.entries));
  EXPECT_TRUE(std::equal(ref.begin() + 65536, ref.end(), t.base3.entries));
}

TEST(LowDiscrepancyTables, RebuildAfterFreeGivesTheSameTables) {
  LowDiscrepancyTables local;
  local.init();
  // A copy, since freeTables takes the entries away before the comparison.
  std::vector<uint16_t> first(local.base3.entries, local.base3.entries + local.base3.count);
  local.freeTables();
  EXPECT_EQ(local.base3.entries, nullptr);
  EXPECT_EQ(local.base3.count, 0u);
  local.init();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), local.base3.entries));
}

TEST(LowDiscrepancySample, BaseTwoComponentFillsEveryStratumOnce) {
  std::vector<int> strata(65536, 0);
  for (uint32_t i = 0; i < 65536; i++) {
    // With the other arguments 0 the hash is i itself, so the high word of the sample is
    // entries[i]. The table is a permutation, hence one hit for each stratum.
    const double u = lowDiscrepancySampleD(0, i, 0, 0);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    strata[size_t(u * 65536.0)]++;
  }
  for (int n : strata) ASSERT_EQ(n, 1);
}

TEST(LowDiscrepancySample, ComponentsPickTablesAndDimensions) {
  const LowDiscrepancyTables &t = lowDiscrepancyTables();
  // The indices lie on both sides of 65536, where index >> 16 starts to add to the hash.
  for (uint32_t index : {0u, 7u, 65535u, 65536u, 200000u}) {
    SCOPED_TRACE(index);
    // Component 2 is component 0 of the next dimension.
    EXPECT_EQ(lowDiscrepancySampleD(3, index, 4, 2), lowDiscrepancySampleD(3, index, 5, 0));
    EXPECT_EQ(lowDiscrepancySampleD(3, index, 4, 3), lowDiscrepancySampleD(3, index, 5, 1));
    EXPECT_EQ(lowDiscrepancySample(3, index, 4, 1), float(lowDiscrepancySampleD(3, index, 4, 1)));
    // The odd branch, worked by hand from the base-2 word.
    const uint32_t m = 4;
    // For index 65536 this is 768 + 65536 + 4096 + 956 = 71356, so the high word comes from entry
    // 5820 and the low word from entry 1.
    const uint32_t h = (3u << 8) + index + (m << 10) + (index >> 16) * 239u * m;
    const uint32_t v = (uint32_t(t.base2.entries[h & 0xFFFF]) << 16) + t.base2.entries[h >> 16];
    // r is v with its 32 bits mirrored: v = 1 gives 0x80000000.
    uint32_t r = 0;
    for (int b = 0; b < 32; b++)
      if (v & (1u << b)) r |= 1u << (31 - b);
    // The lowest ten base-3 digits of r select the more significant word, the next ten the other.
    const double odd =
        (double(t.base3.entries[r % 59049]) * 59049.0 + t.base3.entries[(r / 59049) % 59049]) / 3486784401.0;
    EXPECT_EQ(lowDiscrepancySampleD(3, index, 4, 1, 99), odd);
    EXPECT_EQ(lowDiscrepancySampleD(3, index, 4, 0), double(v) / 4294967296.0);
  }
}

} // namespace
