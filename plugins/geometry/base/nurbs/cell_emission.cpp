// Emission of final cells: the T-junction points of their neighbours, the
// two boundary chains and their strip, and the trimmed cell clipped against
// its outer loops and their holes.
#include <algorithm>

#include "plugins/geometry/base/nurbs/ear_clip.h"
#include "plugins/geometry/base/nurbs/loop_clip.h"
#include "plugins/geometry/base/nurbs/nurbs_partition.h"

namespace LUtils {

// Turns final cells into triangles that share the corner points of their neighbours. A walk from
// the root finds the neighbours' corners along each side of a cell, splitting unfinished
// neighbours temporarily so that the points are those of final cells. They form two chains from
// the cell's low corner to its high one, which become either a strip or a closed polygon for
// clipping. Sides must run from their lower to their higher end. The walk, side and chain buffers
// are members, so calls on one partition must not overlap.
void NurbsPartition::sidePoints(const LatticePoint &a, const LatticePoint &b, std::vector<LatticePoint> &out) {
  const CellRect seg{a.x, a.y, b.x, b.y};
  std::vector<PartitionNode *> &stack = walkScratch;
  stack.assign(1, root);
  while (!stack.empty()) {
    PartitionNode *n = stack.back();
    stack.pop_back();
    CellRect o;
    intersectRect(seg, n->rect, o);
    const int w = o.x1 - o.x0, h = o.y1 - o.y0;
    // A side has zero width or height, so a cell lying along it overlaps in one dimension only; a
    // cell that meets it in a single point gives 0 by 0 and is skipped.
    if (w < 0 || h < 0 || (w < 1 && h < 1)) continue;
    if (n->state != kCellFinal) {
      if (!n->child0) n->split(true);
      if (n->child1) stack.push_back(n->child1);
      // The low half is pushed last and popped first, which yields the points in ascending order
      // along the side.
      if (n->child0) stack.push_back(n->child0);
      continue;
    }
    if (a.x == b.x) {
      // Only a low end strictly inside the side counts: with neighbours 0 to 4 and 4 to 8 along a
      // side from 0 to 8, just 4 is added, and the cell itself adds nothing.
      if (a.y < n->rect.y0 && n->rect.y0 < b.y) out.push_back({a.x, n->rect.y0});
    } else if (a.x < n->rect.x0 && n->rect.x0 < b.x) {
      out.push_back({n->rect.x0, a.y});
    }
  }
}

void NurbsPartition::cellBoundaryChains(PartitionNode &cell, std::vector<LatticePoint> &chainA,
                                        std::vector<LatticePoint> &chainB) {
  const CellRect r = cell.rect;
  const LatticePoint c0{r.x0, r.y0}, c1{r.x0, r.y1}, c2{r.x1, r.y1}, c3{r.x1, r.y0};
  std::vector<LatticePoint> *side = sideScratch;
  for (int k = 0; k < 4; ++k) side[k].clear();
  sidePoints(c0, c1, side[0]);
  sidePoints(c1, c2, side[1]);
  sidePoints(c3, c2, side[2]);
  sidePoints(c0, c3, side[3]);
  chainA.clear();
  chainA.push_back(c0);
  chainA.insert(chainA.end(), side[0].begin(), side[0].end());
  chainA.push_back(c1);
  chainA.insert(chainA.end(), side[1].begin(), side[1].end());
  chainA.push_back(c2);
  chainB.clear();
  chainB.push_back(c0);
  chainB.insert(chainB.end(), side[3].begin(), side[3].end());
  chainB.push_back(c3);
  chainB.insert(chainB.end(), side[2].begin(), side[2].end());
  chainB.push_back(c2);
}

void NurbsPartition::emitLatticeTriangle(const LatticePoint &p, const LatticePoint &q, const LatticePoint &r) {
  if (!triCallback) return;
  triCallback->emitTriangle(toPlane(p.x, p.y), toPlane(q.x, q.y), toPlane(r.x, r.y));
}

void NurbsPartition::emitCell(PartitionNode &cell) {
  std::vector<LatticePoint> &A = chainScratch[0], &B = chainScratch[1];
  cellBoundaryChains(cell, A, B);
  const int nA = int(A.size()), nB = int(B.size());
  // Both chains hold at least three points and share their ends, so the strip has nA + nB - 4
  // triangles: 2 for a plain cell, 4 for chains of 3 and 5.
  emitLatticeTriangle(A[1], A[0], B[1]);
  int i = 1;
  const int m = std::min(nA, nB);
  for (; i + 1 <= m - 2; ++i) {
    emitLatticeTriangle(A[i + 1], A[i], B[i + 1]);
    emitLatticeTriangle(A[i], B[i], B[i + 1]);
  }
  if (i == nA - 2) {
    // Chain A has run out, so the rest of B, including the shared end, fans around A's last point
    // before that end.
    for (; i + 1 < nB; ++i) emitLatticeTriangle(B[i], B[i + 1], A[nA - 2]);
  } else {
    for (; i + 1 < nA; ++i) emitLatticeTriangle(A[i + 1], A[i], B[nB - 2]);
  }
}

void NurbsPartition::cellPolygon(PartitionNode &cell, TrimLoop &out) {
  std::vector<LatticePoint> A, B;
  cellBoundaryChains(cell, A, B);
  out.clear();
  for (const LatticePoint &p : A) out.push_back(toPlane(p.x, p.y));
  // B is walked backwards without its two ends, which A already holds; the polygon is therefore
  // clockwise, as the clipping expects.
  for (int k = int(B.size()) - 2; k >= 1; --k) out.push_back(toPlane(B[k].x, B[k].y));
}

void NurbsPartition::emitTrimmedCell(PartitionNode &cell) {
  TrimLoop poly;
  cellPolygon(cell, poly);
  const Point2d sample = cellSamplePoint(cell);
  TriCallback ignore;
  TriCallback &receiver = triCallback ? *triCallback : ignore;
  for (size_t i = 0; i < outerLoops.size(); ++i) {
    std::vector<TrimLoop> pieces;
    intersectLoops(poly, outerLoops[i], pieces);
    for (int j = 0; j < int(innerLoops.size()); ++j) {
      const TrimLoop &hole = innerLoops[j];
      // The sample test catches a hole that covers the whole cell without touching it.
      if (!loopTouchesCell(cell, hole) && !pointInLoop(hole, sample)) continue;
      const std::vector<int> &own = holesOfOuter[i];
      if (std::find(own.begin(), own.end(), j) == own.end()) continue;
      std::vector<TrimLoop> rest;
      // A hole wholly inside a piece would append nothing here, which is why decideSplit keeps
      // dividing cells that hold a whole loop.
      for (const TrimLoop &piece : pieces) subtractLoop(piece, hole, rest);
      pieces.swap(rest);
    }
    for (const TrimLoop &piece : pieces) triangulateLoop(piece, receiver);
  }
}

} // namespace LUtils
