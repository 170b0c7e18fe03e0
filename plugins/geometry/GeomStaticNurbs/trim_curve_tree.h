// The island and hole tree: which trim curve of a flat curve list lies
// inside which, built while a surface reads its listTrimCurves.
#pragma once

#include <memory>
#include <vector>

namespace LUtils {

class NURBSCurvePlugin;

// A node owns its children; the root has no curve and depth 0. Lives only
// during one reading of a surface.
struct TrimCurveNode {
  NURBSCurvePlugin *curve = nullptr;
  std::vector<std::unique_ptr<TrimCurveNode>> children;
  int depth = 0;

  TrimCurveNode() = default;
  TrimCurveNode(NURBSCurvePlugin *c, int d) : curve(c), depth(d) {}
  // Frees the subtree without recursion, so deep nesting cannot exhaust the stack.
  ~TrimCurveNode();
  TrimCurveNode(const TrimCurveNode &) = delete;
  TrimCurveNode &operator=(const TrimCurveNode &) = delete;

  // Goes down into the first child whose curve contains curve, as long as
  // there is one, and appends curve there. Existing nodes never move, so a
  // curve listed before one that surrounds it stays its sibling.
  void insert(NURBSCurvePlugin *curve);
};

// Every node of the tree, each before its children, children in order.
std::vector<const TrimCurveNode *> treeInPreorder(const TrimCurveNode &root);

} // namespace LUtils
