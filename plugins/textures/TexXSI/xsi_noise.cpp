// The value noise table, the noise, the cell hash and the neighbour order.
#include "plugins/textures/TexXSI/xsi_noise.h"

#include <cmath>
#include <vector>

#include "plugins/textures/base/float_to_int.h"
#include "plugins/textures/base/table_random.h"

namespace LumoTextures {

namespace {

// The first values are fixed; the rest come from the library's own generator
// as six-decimal numbers, so that the table is the same on every machine.
const float xsiTableHead[8] = {0.041630f, 0.454492f, 0.834817f, 0.335986f, 0.565489f, 0.001767f, 0.187590f, 0.990434f};

std::vector<float> buildXsiTable() {
  std::vector<float> table(static_cast<size_t>(xsiNoiseTableSize));
  for (int i = 0; i < 8; i++) table[size_t(i)] = xsiTableHead[i];
  TableRandom rng(1);
  for (int i = 8; i < xsiNoiseTableSize; i++) {
    const double r1 = rng.next(), r2 = rng.next();
    const double x = r1 * 32768.0 + r2; // below 2^30, so x·10^6 is exact
    table[size_t(i)] = float(std::floor(x * 1e6 / 1073741824.0) / 1e6);
  }
  return table;
}

// Wraps a value in 32 bits without the undefined conversion of a large float.
uint32_t wrapToU32(int64_t v) { return uint32_t(uint64_t(v)); }

} // namespace

const float *xsiNoiseTable() {
  static const std::vector<float> table = buildXsiTable();
  return table.data();
}

float xsiValueNoise(float x, float y, float z) {
  const float *table = xsiNoiseTable();
  const float c[3] = {x, y, z};
  float wt[3][3];
  uint32_t lattice[3];
  for (int a = 0; a < 3; a++) {
    const float s = c[a] + 39999.5f;
    const int64_t i = truncToInt64(double(s));
    lattice[a] = wrapToU32(i);
    const float t = s - float(i);
    wt[a][0] = 0.5f - t + 0.5f * t * t;
    wt[a][2] = 0.5f * t * t;
    wt[a][1] = 1.0f - wt[a][2] - wt[a][0];
  }
  const uint32_t h = lattice[0] * 1341u + lattice[1] * 719u + lattice[2] * 2031u;
  float sum = 0.0f;
  for (uint32_t a = 0; a < 3; a++)
    for (uint32_t b = 0; b < 3; b++)
      for (uint32_t k = 0; k < 3; k++) {
        const uint32_t index = (h + 1341u * a + 719u * b + 2031u * k) & 0xFFFFu;
        sum += wt[0][a] * wt[1][b] * wt[2][k] * table[index];
      }
  return sum;
}

XsiCellRandom xsiCellHash(uint32_t X, uint32_t Y) {
  uint32_t h = X ^ Y ^ (X << 3) ^ (Y >> 2);
  h = h * 131779u - Y + 1299689u;
  h = h * 19394489u;
  h = h ^ (h << 1);
  h = h * 1217u + 179424671u;
  const double r1 = double(h) * (1.0 / 4294967296.0);
  h = h * 1217u + 179424671u;
  const double r2 = double(h) * (1.0 / 4294967296.0);
  return {r1, r2};
}

XsiFeaturePoint xsiFeaturePoint(int32_t X, int32_t Y) {
  const XsiCellRandom r = xsiCellHash(uint32_t(X), uint32_t(Y));
  return {float(double(X) + r.r1), float(double(Y) + r.r2)};
}

const XsiNeighbour xsiCellNeighbourOrder[xsiNeighbourCount] = {
    {0, 0, 0},  {-1, 0, 0}, {1, 0, 0},  {0, -1, 0},  {0, 1, 0}, {-1, 1, 0},  {-1, -1, 0},
    {1, -1, 0}, {1, 1, 0},  {-1, 2, 1}, {0, 2, 1},   {1, 2, 1}, {-1, -2, 1}, {0, -2, 1},
    {1, -2, 1}, {-2, 1, 1}, {-2, 0, 1}, {-2, -1, 1}, {2, 1, 1}, {2, 0, 1},   {2, -1, 1}};

int32_t xsiHomeCell(float c) {
  const float f = float(std::floor(double(c)));
  return int32_t(wrapToU32(truncToInt64(double(f))));
}

} // namespace LumoTextures
