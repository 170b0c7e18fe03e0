// The count table and the neighbour walk of the cellular texture.
#include "plugins/textures/TexCellular/cellular_distances.h"

#include <cmath>

#include "plugins/textures/onetype/cell_grid.h"

namespace LumoTextures {

// Taken in single precision, so a density of 0.05 gives the floor's own table.
double CellCountTable::lambdaOf(float density) { return double(std::fmax(0.05f, density)); }

// Threads race here on first use. The acquire load pairs with the release store below, so a thread
// that sees a value other than -1 also sees all the entries; the second test, under the lock,
// stops a waiting thread from filling the table again.
const double *CellCountTable::ready(float density) {
  if (first.load(std::memory_order_acquire) != -1.0) return entries;
  LUtils::CriticalSectionLocker guard(&lock);
  if (first.load(std::memory_order_relaxed) != -1.0) return entries;
  const double lambda = lambdaOf(density);
  double factorial = 1.0;
  for (int i = 0; i <= 10; i++) {
    if (i > 0) factorial *= i;
    entries[i] = 1.0 / ((1.0 / std::pow(lambda, i)) * std::exp(lambda) * factorial);
  }
  for (int i = 1; i <= 10; i++) entries[i] += entries[i - 1];
  // Closes the sum at exactly 1, whatever the rounding and the cut tail left.
  entries[10] = 1.0;
  filledLambda = lambda;
  first.store(entries[0], std::memory_order_release);
  return entries;
}

void CellCountTable::reset(float density) {
  LUtils::CriticalSectionLocker guard(&lock);
  // The clamped values are compared, so going from 0.01 to 0.05 keeps the table.
  if (first.load(std::memory_order_relaxed) != -1.0 && filledLambda != lambdaOf(density))
    first.store(-1.0, std::memory_order_relaxed);
}

// Draws up to table[2] give one point, so no cell is empty. At density 0.25 table[2] is about
// 0.9978 and table[3] about 0.9999: a draw of 0.9 gives 1 point, 0.999 gives 2.
int cellPointCount(const double *table, double u) {
  if (u <= table[2]) return 1;
  for (int k = 2; k <= 8; k++)
    if (u <= table[k + 1]) return k;
  return 9;
}

namespace {

struct CellWalk {
  const double *table;
  bool chess;
  float qx, qy, qz;
  int32_t ix, iy, iz;
  // Ascending and beyond any finite float square, so the first three points found always take the
  // slots.
  CellularResult r{{1e97, 1e98, 1e99}, {0, 0, 0}};

  void visit(const CellNeighbour &n) {
    const int32_t cx = int32_t(uint32_t(ix) + uint32_t(n.dx)), cy = int32_t(uint32_t(iy) + uint32_t(n.dy)),
                  cz = int32_t(uint32_t(iz) + uint32_t(n.dz));
    // The points depend on the cell's coordinates alone, so each query that reaches this cell
    // finds the same ones. The order of the draws must stay fixed.
    uint32_t s = cellHash(cx, cy, cz);
    const int count = cellPointCount(table, cellUnit(s));
    for (int j = 0; j < count; j++) {
      s = cellNextState(s);
      const double fx = cellUnit(s);
      s = cellNextState(s);
      const double fy = cellUnit(s);
      s = cellNextState(s);
      const double fz = cellUnit(s);
      const float px = float(double(cx) + fx), py = float(double(cy) + fy), pz = float(double(cz) + fz);
      const float ex = px - qx, ey = py - qy, ez = pz - qz;
      const double d = double(ex * ex + ey * ey + ez * ez);
      const int slot = d < r.f[0] ? 0 : d < r.f[1] ? 1 : d < r.f[2] ? 2 : 3;
      if (slot == 3) continue;
      for (int i = 2; i > slot; i--) {
        r.f[i] = r.f[i - 1];
        r.bits[i] = r.bits[i - 1];
      }
      r.f[slot] = d;
      if (chess) r.bits[slot] = int((cellHash(cx, int32_t(uint32_t(cy) + uint32_t(j)), cz) % 199u) & 1u);
    }
  }
};

CellWalk startWalk(const double *table, float size, bool chess, const Vector &p) {
  const float s = double(size) > 1e-9 ? size : 1e-9f;
  CellWalk w{table, chess, p.x / s, p.y / s, p.z / s, 0, 0, 0};
  w.ix = cellIndex(w.qx);
  w.iy = cellIndex(w.qy);
  w.iz = cellIndex(w.qz);
  return w;
}

CellularResult finish(CellWalk &w, float spread) {
  const double k = spread > 0.0f ? 1.0 / double(spread) : 10.0;
  for (double &f : w.r.f) f *= k;
  return w.r;
}

} // namespace

CellularResult cellularDistances(const double *table, float size, float spread, bool chess, const Vector &p) {
  CellWalk w = startWalk(table, size, chess, p);
  w.visit(cellularNeighbours[0]);
  // Stopping at the first bound not below the third distance is right only while the bounds never
  // decrease along the list. The distances must still be unscaled here, hence spread is applied in
  // finish.
  for (int k = 1; k < cellNeighbourCount && w.r.f[2] > double(cellularNeighbours[k].bound); k++)
    w.visit(cellularNeighbours[k]);
  return finish(w, spread);
}

} // namespace LumoTextures
