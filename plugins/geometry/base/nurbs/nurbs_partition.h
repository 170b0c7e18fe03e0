// NurbsPartition: the adaptive partition of one surface's parameter domain
// into lattice cells, each with its exact sub-patch and its classification
// against the trim loops, and the crack-free, trimmed emission of its cells.
#pragma once

#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_curve_data.h"
#include "plugins/geometry/base/nurbs/nurbs_surface_data.h"
#include "plugins/geometry/base/nurbs/tess_callbacks.h"
#include "plugins/geometry/base/nurbs/trim_loop.h"

namespace LUtils {

class FlatnessEvaluator;
class NurbsPartition;

// Cells live on a lattice of 2^20 units per side, so halving and neighbour
// tests are exact.
constexpr int kPartitionLattice = 1 << 20;

// Corners 0 (x0, y0), 1 (x0, y1), 2 (x1, y1), 3 (x1, y0); x along v, y along u.
struct CellRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void splitX(CellRect &lo, CellRect &hi) const;
  void splitY(CellRect &lo, CellRect &hi) const;
};

// No emptiness check: a negative extent means no contact.
void intersectRect(const CellRect &a, const CellRect &b, CellRect &out);

struct LatticePoint {
  int x = 0, y = 0;
};

enum CellKind { kCellUnclassified = 0, kCellCrossed = 1, kCellInside = 2, kCellOutside = 3 };
enum CellState { kSplitU = 0, kSplitV = 1, kCellFinal = 2, kCellUndecided = 3 };

class PartitionNode {
public:
  PartitionNode(NurbsPartition *partition, PartitionNode *parent);
  ~PartitionNode();
  PartitionNode(const PartitionNode &) = delete;
  PartitionNode &operator=(const PartitionNode &) = delete;

  void classify();
  // Sets flatness and state from the control net, the tolerance, the depth
  // limit and whether a whole trim loop lies in the cell.
  void decideSplit();
  // Makes both children (nothing for a final node or one already split).
  void split(bool temporary);

  bool temporary = false;
  double flatness = 0.0;
  int depth = 0;
  NurbsPartition *partition;
  PartitionNode *child0 = nullptr;
  PartitionNode *child1 = nullptr;
  PartitionNode *parent;
  NurbsSurfaceData surface;
  int kind = kCellUnclassified;
  int state = kCellUndecided;
  CellRect rect;
};

// One per surface, owned by its render instance. Not thread-safe: one
// tessellation at a time per partition (it adds and removes temporary nodes
// anywhere in the tree); different partitions share nothing.
class NurbsPartition {
public:
  NurbsPartition();
  ~NurbsPartition();
  NurbsPartition(const NurbsPartition &) = delete;
  NurbsPartition &operator=(const NurbsPartition &) = delete;

  // Filled with the whole surface before init.
  NurbsSurfaceData &rootSurface() { return root->surface; }
  PartitionNode &rootNode() { return *root; }

  // Prepares the trims and refines the tree by at most 18 best-first splits.
  // 0 on success, 1 for invalid (self-intersecting) trims.
  int init(int maxDepth, double tolerance, const std::vector<NurbsTrimRegionData> &trims,
           FlatnessEvaluator &evaluator, FlatnessEvaluator &trimEvaluator);
  int prepareTrims(const std::vector<NurbsTrimRegionData> &trims, FlatnessEvaluator &trimEvaluator,
                   double tolerance);

  void setTriCallback(TriCallback &cb) { triCallback = &cb; }
  // Every leaf of the persistent tree, child1's subtree first; temporary
  // nodes are removed after each callback.
  void enumLeaves(PartitionCallback &cb);
  // Refines cell to its final cells, emits their triangles (clipped where
  // trimmed) to the tri callback, then removes every temporary node.
  void tessellateCell(PartitionNode &cell);
  // The number of triangles tessellateCell(cell) emits: the same
  // tessellation in the parameter plane alone, the tri callback kept.
  int countCellTriangles(PartitionNode &cell);

  int classifyCell(const PartitionNode &cell) const;
  bool loopTouchesCell(const PartitionNode &cell, const TrimLoop &loop) const;
  Point2d cellSamplePoint(const PartitionNode &cell) const;
  Point2d toPlane(int x, int y) const;

  // The T-junction points of the final neighbours across one side (a, b),
  // smaller end first, in increasing order; refines neighbours on demand.
  void sidePoints(const LatticePoint &a, const LatticePoint &b, std::vector<LatticePoint> &out);
  void cellBoundaryChains(PartitionNode &cell, std::vector<LatticePoint> &chainA, std::vector<LatticePoint> &chainB);
  void emitCell(PartitionNode &cell);
  void emitLatticeTriangle(const LatticePoint &p, const LatticePoint &q, const LatticePoint &r);
  // The clockwise cell outline with its T-junction points.
  void cellPolygon(PartitionNode &cell, TrimLoop &out);
  void emitTrimmedCell(PartitionNode &cell);
  void deleteTemporaries();

  int maxDepth = 0;
  double uMin = 0.0, uMax = 0.0, vMin = 0.0, vMax = 0.0;
  double tolerance = 0.0;
  std::vector<TrimLoop> outerLoops;
  std::vector<TrimLoop> innerLoops;
  FlatnessEvaluator *evaluator = nullptr;
  TriCallback *triCallback = nullptr;
  PartitionNode *root;
  std::vector<std::vector<int>> holesOfOuter;
  bool hasTrims = false;

private:
  // Scratch of the cell emission, kept between cells so that emitting one
  // does not allocate.
  std::vector<PartitionNode *> walkScratch;
  std::vector<LatticePoint> sideScratch[4];
  std::vector<LatticePoint> chainScratch[2];
};

} // namespace LUtils
