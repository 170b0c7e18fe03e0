// Insertion, pre-order walk and iterative teardown of the island and hole tree.
#include "plugins/geometry/GeomStaticNurbs/trim_curve_tree.h"

#include "plugins/geometry/GeomStaticNurbs/nurbs_curve_plugin.h"

namespace LUtils {

// Builds a containment tree one curve at a time and flattens it with an explicit stack. A new
// node's depth is its parent's plus one, counted from the node insert is called on. The curves are
// plain pointers and outlive the nodes' teardown.
TrimCurveNode::~TrimCurveNode() {
  std::vector<std::unique_ptr<TrimCurveNode>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<TrimCurveNode> node = std::move(pending.back());
    pending.pop_back();
    // The grandchildren move to the list before node is destroyed at the end of the pass, so its
    // own destructor finds no children to walk.
    for (auto &c : node->children) pending.push_back(std::move(c));
    node->children.clear();
  }
}

void TrimCurveNode::insert(NURBSCurvePlugin *c) {
  TrimCurveNode *node = this;
  for (;;) {
    TrimCurveNode *inside = nullptr;
    for (auto &child : node->children) {
      if (child->curve && child->curve->contains(*c)) {
        inside = child.get();
        break;
      }
    }
    if (!inside) break;
    node = inside;
  }
  node->children.push_back(std::make_unique<TrimCurveNode>(c, node->depth + 1));
}

std::vector<const TrimCurveNode *> treeInPreorder(const TrimCurveNode &root) {
  std::vector<const TrimCurveNode *> order;
  std::vector<const TrimCurveNode *> stack{&root};
  while (!stack.empty()) {
    const TrimCurveNode *node = stack.back();
    stack.pop_back();
    order.push_back(node);
    // Pushed in reverse because the stack pops the last entry first: children A, B go in as B, A,
    // and A's whole subtree comes out before B.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
  }
  return order;
}

} // namespace LUtils
