// The grid orders (rows, columns, checker, spiral, Hilbert curve) and the
// factory of every bucket order.
#include "core/src/render/bucket_orders.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace LUtils {

const char *regsGenOrderName(int order) {
  static const char *const names[regsGenOrder_count] = {"Top->Bottom", "Left->Right",   "Checker",
                                                        "Spiral",      "Triangulation", "Hilbert curve"};
  return order >= 0 && order < regsGenOrder_count ? names[order] : "";
}

template <> int TBRegsGen::generateOrder() {
  for (int i = 0; i < count && regions; ++i) regions[i] = cell(i % columns, i / columns);
  return 0;
}

template <> int LRRegsGen::generateOrder() {
  for (int i = 0; i < count && regions; ++i) regions[i] = cell(i / rows, i % rows);
  return 0;
}

template <> int TBCheckerRegsGen::generateOrder() {
  // A pair of rows holds `even` cells of its even half in the upper row and
  // `odd` in the lower one, and the other way round for its odd half.
  if (!regions || count <= 0) return 0;
  const int even = (columns + 1) / 2, odd = columns / 2;
  const int firstHalf = columns * (rows / 2) + (rows % 2 ? even : 0);
  for (int i = 0; i < count; ++i) {
    int j = i % columns, q = i / columns;
    int r = 2 * q + (j >= even ? 1 : 0);
    int c = j < even ? 2 * j : 2 * (j - even) + 1;
    if (r >= rows) {
      const int k = i - firstHalf;
      j = k % columns, q = k / columns;
      r = 2 * q + (j >= odd ? 1 : 0);
      c = j < odd ? 2 * j + 1 : 2 * (j - odd);
    }
    regions[i] = cell(c, r);
  }
  return 0;
}

namespace {

// The first of the moves 1, 2, ... along one axis (from a, by d = +-1) that
// lands in [0, n); INT64_MAX when none does.
int64_t firstMoveInto(int64_t a, int d, int64_t n) {
  const int64_t first = d > 0 ? std::max<int64_t>(1, -a) : std::max<int64_t>(1, a - n + 1);
  const int64_t last = d > 0 ? n - 1 - a : a;
  return first <= last ? first : INT64_MAX;
}

// The spiral's walk: the current cell, the bounds it has reached and its step.
struct SpiralWalk {
  SpiralWalk(int c, int r) : columns(c), rows(r) {
    cx = (columns - 1) / 2, cy = (rows - 1) / 2;
    left = right = cx, top = bottom = cy;
  }
  bool inGrid() const { return cx >= 0 && cx < columns && cy >= 0 && cy < rows; }
  bool beyondBounds() const { return cx > right || cy > bottom || cx < left || cy < top; }
  // One move: passing a bound widens it and turns the walk.
  void move() {
    if (cx > right) ++right, sx = 0, sy = -1;
    else if (cy > bottom) ++bottom, sx = 1, sy = 0;
    else if (cx < left) --left, sx = 0, sy = 1;
    else if (cy < top) --top, sx = -1, sy = 0;
    cx += sx, cy += sy;
  }
  // On to the next cell of the grid. Outside it, a straight stretch that
  // cannot turn is crossed at once, so that a long thin grid costs its
  // cells and not the whole square the spiral winds around it.
  void next() {
    move();
    while (!inGrid()) {
      if (beyondBounds()) {
        move();
        continue;
      }
      // Moves until the walk passes its bound (and turns on the next move).
      const int64_t straight = sx > 0   ? int64_t(right) - cx + 1
                               : sx < 0 ? int64_t(cx) - left + 1
                               : sy > 0 ? int64_t(bottom) - cy + 1
                                        : int64_t(cy) - top + 1;
      int64_t entry = INT64_MAX;
      if (sx != 0 && cy >= 0 && cy < rows) entry = firstMoveInto(cx, sx, columns);
      if (sy != 0 && cx >= 0 && cx < columns) entry = firstMoveInto(cy, sy, rows);
      const int64_t n = std::min(straight, entry);
      cx += int(sx * n), cy += int(sy * n);
    }
  }
  int columns, rows;
  int cx, cy, left, right, top, bottom;
  int sx = 0, sy = 1;
};

} // namespace

template <> int SpiralRegsGen::generateOrder() {
  if (!regions || count <= 0) return 0;
  SpiralWalk walk(columns, rows);
  for (int i = 0; i < count; ++i) {
    regions[i] = cell(walk.cx, walk.cy);
    if (i + 1 < count) walk.next();
  }
  return 0;
}

namespace {

// The Hilbert path H of side s, placed in the grid: its cell (x, y) is the
// grid cell o + x a + y b (a and b unit steps along the two axes), walked
// backwards when reversed. H of side 2s is H of side s transposed, H moved
// down by s, H moved by (s, s), and H turned by (x, y) -> (2s - 1 - y, x)
// walked backwards; H of side 1 is its one cell.
struct HilbertSquare {
  int64_t ox, oy, ax, ay, bx, by;
  bool reversed;
};

class HilbertWalk {
public:
  explicit HilbertWalk(RegsGen &g) : gen(g) {}

  void visit(const HilbertSquare &q, int64_t side) {
    if (!touchesGrid(q, side)) return;
    if (side == 1) {
      if (next < gen.count) gen.regions[next++] = gen.cell(int(q.ox), int(q.oy));
      return;
    }
    const int64_t s = side / 2;
    // The four parts in the local frame: origin, x step, y step, reversed.
    const HilbertSquare parts[4] = {
        {0, 0, 0, 1, 1, 0, false},
        {0, s, 1, 0, 0, 1, false},
        {s, s, 1, 0, 0, 1, false},
        {2 * s - 1, 0, 0, 1, -1, 0, true},
    };
    for (int k = 0; k < 4; ++k) {
      const HilbertSquare &p = parts[q.reversed ? 3 - k : k];
      const HilbertSquare placed{q.ox + p.ox * q.ax + p.oy * q.bx, q.oy + p.ox * q.ay + p.oy * q.by,
                                 p.ax * q.ax + p.ay * q.bx,        p.ax * q.ay + p.ay * q.by,
                                 p.bx * q.ax + p.by * q.bx,        p.bx * q.ay + p.by * q.by,
                                 q.reversed != p.reversed};
      visit(placed, s);
    }
  }
  int next = 0;

private:
  // Squares wholly outside the grid are skipped, so a grid far from square
  // costs about its own cells.
  bool touchesGrid(const HilbertSquare &q, int64_t side) const {
    const int64_t fx = q.ox + (side - 1) * (q.ax + q.bx);
    const int64_t fy = q.oy + (side - 1) * (q.ay + q.by);
    return std::max(q.ox, fx) >= 0 && std::min(q.ox, fx) < gen.columns && std::max(q.oy, fy) >= 0 &&
           std::min(q.oy, fy) < gen.rows;
  }
  RegsGen &gen;
};

} // namespace

template <> int HilbertRegsGen::generateOrder() {
  if (!regions || count <= 0) return 0;
  int64_t side = 1;
  while (side < columns || side < rows) side *= 2;
  // The path of side 2n covers its top-left quadrant first, as the
  // transposed path of side n.
  HilbertWalk walk(*this);
  walk.visit({0, 0, 0, 1, 1, 0, false}, side);
  return 0;
}

// After every order's own generateOrder, which the generators take.
RegsGen *newRegsGen(int order) {
  switch (order) {
  case regsGenOrder_topBottom: return new (std::nothrow) TBRegsGen;
  case regsGenOrder_leftRight: return new (std::nothrow) LRRegsGen;
  case regsGenOrder_checker: return new (std::nothrow) TBCheckerRegsGen;
  case regsGenOrder_spiral: return new (std::nothrow) SpiralRegsGen;
  case regsGenOrder_triangulation: return new (std::nothrow) TriangleRegsGen;
  case regsGenOrder_hilbert: return new (std::nothrow) HilbertRegsGen;
  default: return nullptr;
  }
}

} // namespace LUtils
