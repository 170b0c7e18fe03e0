// The building blocks of the XSITex patterns: a quadratic B-spline value
// noise over a constant random table, and one random feature point per unit
// cell of the plane with the order in which a nearest-point search visits
// the cells around a point.
#pragma once

#include <cstdint>

namespace LumoTextures {

// The 65,536 uniform values in [0, 1) the value noise interpolates, built
// once on first use and never changed; any thread may read it.
constexpr int xsiNoiseTableSize = 65536;
const float *xsiNoiseTable();

// Smooth value noise in [0, 1): a weighted sum of 27 table values around the
// point; pure, safe on every render thread.
float xsiValueNoise(float x, float y, float z);

// The two random numbers in [0, 1) of cell (X, Y), from its two's-complement
// bit patterns.
struct XsiCellRandom {
  double r1, r2;
};
XsiCellRandom xsiCellHash(uint32_t X, uint32_t Y);

// The feature point of cell (X, Y): (X + r1, Y + r2), summed in double.
struct XsiFeaturePoint {
  float x, y;
};
XsiFeaturePoint xsiFeaturePoint(int32_t X, int32_t Y);

// One cell of the search around a home cell and the squared distance below
// which its feature point can no longer be nearer than the best found.
struct XsiNeighbour {
  int32_t dx, dy, bound;
};
constexpr int xsiNeighbourCount = 21;
extern const XsiNeighbour xsiCellNeighbourOrder[xsiNeighbourCount];

// Whether a search that stands at entry i with best squared distance best
// goes on to entry i + 1.
inline bool xsiSearchGoesOn(int i, double best) {
  return i + 1 < xsiNeighbourCount && best > double(xsiCellNeighbourOrder[i + 1].bound);
}

// The home cell of a point of the plane: floor in double, then the value in
// single precision truncated; a coordinate beyond the 32-bit range wraps.
int32_t xsiHomeCell(float c);

} // namespace LumoTextures
