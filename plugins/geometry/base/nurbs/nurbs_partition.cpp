// The partition tree: lattice cells, their split decisions and
// classification, the compile-time best-first refinement and the temporary
// refinement of one cell for its tessellation.
#include "plugins/geometry/base/nurbs/nurbs_partition.h"

#include <algorithm>
#include <queue>
#include <tuple>

#include "plugins/geometry/base/nurbs/flatness_evaluator.h"

namespace LUtils {

namespace {

// Divides the parameter domain into a binary tree of integer lattice cells, each node carrying its
// own piece of the surface. The root's surface must be in place before init, which prepares the
// trims, classifies the root and permanently splits the least flat cells. Each split settles the
// kind and next split of both children, so a node is ready to be divided further as soon as it
// exists. Tessellation refines the remaining cells with temporary nodes, emits the final ones and
// then removes the temporaries.
constexpr int kMaxCompileSplits = 18;
constexpr double kLatticeStep = 9.5367431640625e-07; // 2^-20

// Testing the points is enough because a rectangle is convex. An empty loop must give false, or it
// would count as held by every cell and keep them all splitting.
bool loopWhollyInRect(const TrimLoop &loop, const Point2d &lo, const Point2d &hi) {
  if (loop.empty()) return false;
  const double t = kNurbsParamTolerance;
  for (const Point2d &p : loop)
    if (!(lo.x - t < p.x && p.x < hi.x + t && lo.y - t < p.y && p.y < hi.y + t)) return false;
  return true;
}

} // namespace

void CellRect::splitX(CellRect &lo, CellRect &hi) const {
  // The halves share the line m, so no gap opens between them. An extent of 1 would give an empty
  // low half, which decideSplit prevents by making such a cell final.
  const int m = (x0 + x1) / 2;
  lo = {x0, y0, m, y1};
  hi = {m, y0, x1, y1};
}

void CellRect::splitY(CellRect &lo, CellRect &hi) const {
  const int m = (y0 + y1) / 2;
  lo = {x0, y0, x1, m};
  hi = {x0, m, x1, y1};
}

// Rectangles that are apart give an inverted result with x1 < x0 or y1 < y0; callers must test for
// that.
void intersectRect(const CellRect &a, const CellRect &b, CellRect &out) {
  out.x0 = std::max(a.x0, b.x0);
  out.y0 = std::max(a.y0, b.y0);
  out.x1 = std::min(a.x1, b.x1);
  out.y1 = std::min(a.y1, b.y1);
}

PartitionNode::PartitionNode(NurbsPartition *partition, PartitionNode *parent)
    : depth(parent ? parent->depth + 1 : 0), partition(partition), parent(parent) {}

PartitionNode::~PartitionNode() {
  delete child0;
  delete child1;
}

void PartitionNode::classify() { kind = partition->classifyCell(*this); }

void PartitionNode::decideSplit() {
  const NurbsPartition &pt = *partition;
  const Point2d lo = pt.toPlane(rect.x0, rect.y0), hi = pt.toPlane(rect.x1, rect.y1);
  // A cell holding a whole loop must be divided further however flat it is, because clipping works
  // on loops that cross or cover a cell.
  bool wholeLoop = false;
  for (const TrimLoop &l : pt.outerLoops) wholeLoop = wholeLoop || loopWhollyInRect(l, lo, hi);
  for (const TrimLoop &l : pt.innerLoops) wholeLoop = wholeLoop || loopWhollyInRect(l, lo, hi);
  // Past the limit too: the children of a cell split only for a whole loop
  // would otherwise refine on flatness without a bound.
  if (depth >= pt.maxDepth && !wholeLoop) {
    state = kCellFinal;
    return;
  }

  const int lastU = surface.lastU, lastV = surface.lastV;
  // The net's points in one block, row i from i * (lastV + 1).
  const size_t rowLength = size_t(lastV + 1);
  std::vector<Vector> net(size_t(lastU + 1) * rowLength);
  auto P = [&](int i, int j) -> Vector & { return net[size_t(i) * rowLength + size_t(j)]; };
  for (int i = 0; i <= lastU; ++i)
    for (int j = 0; j <= lastV; ++j) P(i, j) = dehomogenize(surface.cvs[i][j]);
  double devV = 0.0, devU = 0.0;
  // Each inner control point is measured against the chord between the ends of its row. A net with
  // only two points in a direction has no inner points, so its deviation there stays 0.
  for (int i = 0; i <= lastU; ++i)
    for (int j = 1; j <= lastV - 1; ++j)
      devV = std::max(devV, double(pt.evaluator->evaluate(P(i, 0), P(i, lastV), P(i, j))));
  for (int j = 0; j <= lastV; ++j)
    for (int i = 1; i <= lastU - 1; ++i)
      devU = std::max(devU, double(pt.evaluator->evaluate(P(0, j), P(lastU, j), P(i, j))));
  // The larger deviation is also the key by which init chooses the next cell to split.
  flatness = std::max(devV, devU);
  const double tol = pt.tolerance;
  if (tol > devV && tol > devU && !wholeLoop) {
    state = kCellFinal;
    return;
  }
  // Even depths prefer U and odd depths V, but a direction that is already flat gives way to one
  // that is not: at depth 2 with tolerance 1, devU 0.5 and devV 3, the cell splits in V. If both
  // are flat and only a loop forces the split, the preferred direction is used, so cuts alternate.
  if (depth % 2 == 0)
    state = devU >= tol ? kSplitU : (devV >= tol ? kSplitV : kSplitU);
  else
    state = devV >= tol ? kSplitV : (devU >= tol ? kSplitU : kSplitV);
  // A cell one lattice unit across cannot be halved in that direction; it
  // stays whole even when it still holds a loop.
  const int extent = state == kSplitU ? rect.y1 - rect.y0 : rect.x1 - rect.x0;
  if (extent < 2) state = kCellFinal;
}

void PartitionNode::split(bool temp) {
  // Children that already exist are kept together with their temporary flag, so splitting again is
  // harmless.
  if ((child0 && child1) || state == kCellFinal) return;
  if (!child0) child0 = new PartitionNode(partition, this);
  if (!child1) child1 = new PartitionNode(partition, this);
  if (state == kSplitV) {
    surface.splitV(child0->surface, child1->surface);
    rect.splitX(child0->rect, child1->rect);
  } else {
    surface.splitU(child0->surface, child1->surface);
    rect.splitY(child0->rect, child1->rect);
  }
  for (PartitionNode *c : {child0, child1}) {
    // No trim border passes through an inside or outside cell, so its children inherit the kind
    // without testing loops. Otherwise classify runs, which needs the child's rect set above.
    if (kind == kCellInside || kind == kCellOutside)
      c->kind = kind;
    else
      c->classify();
    c->decideSplit();
    c->temporary = temp;
  }
}

// The root exists from construction on, so that its surface can be filled in before init reads the
// domain from it.
NurbsPartition::NurbsPartition() : root(new PartitionNode(this, nullptr)) {
  root->rect = {0, 0, kPartitionLattice, kPartitionLattice};
}

NurbsPartition::~NurbsPartition() { delete root; }

Point2d NurbsPartition::toPlane(int x, int y) const {
  // Lattice x runs along v and y along u. With vMin 0 and vMax 4, x = 524288 is half the lattice
  // and gives v = 2. The result depends on the lattice point alone, so cells sharing a corner get
  // identical coordinates.
  return Point2d(vMin + (double(x) * kLatticeStep) * (vMax - vMin), uMin + (double(y) * kLatticeStep) * (uMax - uMin));
}

int NurbsPartition::init(int maxDepth_, double tolerance_, const std::vector<NurbsTrimRegionData> &trims,
                         FlatnessEvaluator &evaluator_, FlatnessEvaluator &trimEvaluator) {
  triCallback = nullptr;
  root->surface.getDomain(vMin, vMax, uMin, uMax);
  maxDepth = maxDepth_;
  evaluator = &evaluator_;
  tolerance = tolerance_;
  const int r = prepareTrims(trims, trimEvaluator, tolerance);
  // On failure the root is left unclassified and undivided.
  if (r != 0) return r;
  root->classify();
  root->decideSplit();

  // Ties of equal flatness go to the node queued first, so the tree does not
  // depend on where nodes were allocated.
  using Entry = std::tuple<double, long, PartitionNode *>;
  auto less = [](const Entry &a, const Entry &b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    return std::get<1>(a) > std::get<1>(b);
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(less)> queue(less);
  long order = 0;
  queue.push({root->flatness, order++, root});
  int count = 0;
  while (!queue.empty()) {
    PartitionNode *n = std::get<2>(queue.top());
    queue.pop();
    // Once the limit is reached the queue is only drained. At most 18 splits leave at most 19
    // leaves, and those not yet final are refined later by tessellateCell.
    if (n->state == kCellFinal || count >= kMaxCompileSplits) continue;
    n->split(false);
    queue.push({n->child0->flatness, order++, n->child0});
    queue.push({n->child1->flatness, order++, n->child1});
    ++count;
  }
  return 0;
}

// Gives a point strictly inside the cell, off its centre. It can speak for the whole cell only
// when no loop touches the cell, so callers combine it with loopTouchesCell.
Point2d NurbsPartition::cellSamplePoint(const PartitionNode &cell) const {
  const Point2d lo = toPlane(cell.rect.x0, cell.rect.y0), hi = toPlane(cell.rect.x1, cell.rect.y1);
  return Point2d(lo.x + (hi.x - lo.x) * 0.53441, lo.y + (hi.y - lo.y) * 0.49134);
}

bool NurbsPartition::loopTouchesCell(const PartitionNode &cell, const TrimLoop &loop) const {
  const Point2d lo = toPlane(cell.rect.x0, cell.rect.y0), hi = toPlane(cell.rect.x1, cell.rect.y1);
  const double t = kNurbsParamTolerance;
  for (const Point2d &p : loop)
    if (p.x > lo.x + t && p.x + t < hi.x && p.y > lo.y + t && p.y + t < hi.y) return true;
  const Point2d corner[4] = {lo, Point2d(lo.x, hi.y), hi, Point2d(hi.x, lo.y)};
  const size_t n = loop.size();
  for (size_t i = 0; i < n; ++i) {
    const Point2d &a = loop[i], &b = loop[(i + 1) % n];
    // This finds a loop that passes through the cell without having a point in it. A loop that
    // encloses the cell crosses no side and gives false.
    for (int k = 0; k < 4; ++k)
      if (segmentsCrossProperly(a, b, corner[k], corner[(k + 1) % 4])) return true;
  }
  return false;
}

int NurbsPartition::classifyCell(const PartitionNode &cell) const {
  const Point2d sample = cellSamplePoint(cell);
  bool crossed = false, inside = false;
  for (const TrimLoop &l : outerLoops) {
    if (loopTouchesCell(cell, l)) {
      crossed = true;
      break;
    }
    if (pointInLoop(l, sample)) {
      inside = true;
      break;
    }
  }
  for (const TrimLoop &l : innerLoops) {
    if (loopTouchesCell(cell, l)) return kCellCrossed;
    if (pointInLoop(l, sample)) return crossed ? kCellCrossed : kCellOutside;
  }
  if (crossed) return kCellCrossed;
  // Without outer loops the answer is outside even for an untrimmed surface, so tessellateCell
  // checks hasTrims before it looks at the kind.
  return inside ? kCellInside : kCellOutside;
}

void NurbsPartition::deleteTemporaries() {
  std::vector<PartitionNode *> stack{root};
  while (!stack.empty()) {
    PartitionNode *n = stack.back();
    stack.pop_back();
    for (PartitionNode **c : {&n->child0, &n->child1}) {
      if (!*c) continue;
      stack.push_back(*c);
      // The child is already on the stack, so its link is cut here to keep the parent's destructor
      // from deleting it a second time. This relies on everything below a temporary node being
      // temporary too.
      if ((*c)->temporary) *c = nullptr;
    }
    if (n->temporary) delete n;
  }
}

void NurbsPartition::enumLeaves(PartitionCallback &cb) {
  std::vector<PartitionNode *> stack{root};
  while (!stack.empty()) {
    PartitionNode *n = stack.back();
    stack.pop_back();
    if (n->child0 || n->child1) {
      if (n->child0) stack.push_back(n->child0);
      if (n->child1) stack.push_back(n->child1);
      continue;
    }
    cb.processCell(*n);
    // Clearing after each cell keeps the refinements of earlier cells from piling up. The stack
    // must hold permanent nodes only, so the walk has to start on a tree without temporaries.
    deleteTemporaries();
  }
}

void NurbsPartition::tessellateCell(PartitionNode &cell) {
  std::vector<PartitionNode *> stack{&cell};
  while (!stack.empty()) {
    PartitionNode *n = stack.back();
    stack.pop_back();
    if (n->state != kCellFinal) {
      // Does nothing if a neighbour's side walk has already divided this node; its children are
      // then used as they are.
      n->split(true);
      if (n->child0) stack.push_back(n->child0);
      if (n->child1) stack.push_back(n->child1);
      continue;
    }
    if (!hasTrims || n->kind == kCellInside)
      emitCell(*n);
    else if (n->kind == kCellCrossed)
      emitTrimmedCell(*n);
  }
  // Only now can the temporaries go: the stack held some of them, and the side walks reuse
  // neighbours refined for earlier cells.
  deleteTemporaries();
}

int NurbsPartition::countCellTriangles(PartitionNode &cell) {
  struct Counter : TriCallback {
    int count = 0;
    void emitTriangle(const Point2d &, const Point2d &, const Point2d &) override { ++count; }
  } counter;
  TriCallback *kept = triCallback;
  // Counting runs the real tessellation with a counting receiver, so the number matches what
  // emission would deliver. The receiver is shared by the partition, hence it is put back
  // afterwards, and nothing else may tessellate meanwhile.
  triCallback = &counter;
  tessellateCell(cell);
  triCallback = kept;
  return counter.count;
}

} // namespace LUtils
