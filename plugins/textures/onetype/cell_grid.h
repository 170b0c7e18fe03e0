// The cell grid of the cellular patterns: the hash that seeds a unit cell's
// feature points, the random state the points are drawn from, and the cell
// offsets around a centre cell ordered nearest first.
#pragma once

#include <cstdint>

namespace LumoTextures {

// A cell offset and the smallest squared distance between a point of the
// centre cell and a point of the offset cell.
struct CellNeighbour {
  int32_t dx, dy, dz, bound;
};

// Every offset with components in -3 to 3, by bound, then squared length,
// then dx, dy, dz: a walk may stop at the first bound beyond its farthest
// distance of interest.
constexpr int cellNeighbourCount = 343;
extern const CellNeighbour cellularNeighbours[cellNeighbourCount];

// Wraps on purpose: all of it is unsigned 32-bit arithmetic.
inline uint32_t cellHash(int32_t x, int32_t y, int32_t z) {
  const uint32_t ux = uint32_t(x), uy = uint32_t(y), uz = uint32_t(z);
  const uint32_t h0 = ux ^ uy ^ (uy >> 2) ^ (ux << 3);
  const uint32_t h1 = (3u * uz - uy + h0 * 131779u + 1299689u) * 19394489u;
  const uint32_t h2 = h1 ^ ((uz ^ h1) << 1);
  return h2 * 1217u + 179424671u;
}

inline uint32_t cellNextState(uint32_t s) { return s * 1217u + 179424671u; }
// The state as a number in [0, 1).
inline double cellUnit(uint32_t s) { return double(s) / 4294967296.0; }

// The cell of a coordinate in cell units; huge or NaN coordinates wrap
// instead of overflowing.
int32_t cellIndex(float q);

// The squared distances from a point to the nearest and second-nearest
// feature points of a grid with one point per cell, and the last random
// state of each of their cells.
struct NearestTwo {
  float f1 = 1e10f, f2 = 1e10f;
  uint32_t id1 = 0, id2 = 0;
};
// q in cell units; each cell's point sits at its centre moved by randomness
// times a draw in [-0.5, 0.5) per axis. The walk stops once no further cell
// can come closer than the second nearest.
NearestTwo nearestTwoFeatures(float qx, float qy, float qz, double randomness);

} // namespace LumoTextures
