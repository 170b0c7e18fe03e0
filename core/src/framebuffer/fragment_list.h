// FragmentList: the samples of one pixel, chained through Fragment::next,
// together with the manager that made them.
#pragma once

#include "lumo/fragment_manager.h"

namespace LUtils {

// Used by one render thread at a time. The list owns no memory: its fragments
// belong to the manager and go back to it with release or clear.
class FragmentList {
public:
  FragmentList() = default;
  explicit FragmentList(FragmentManager *m) : manager(m) {}

  // The first fragment with that tag; when there is none and the list has a
  // manager, a new fragment from it with that tag, appended at the end.
  // Null without a manager.
  Fragment *findOrAdd(int tag);
  // The same operation under the name the core's samplers use.
  Fragment *getFragment(int tag) { return findOrAdd(tag); }
  // The first fragment with that tag, or null; adds nothing.
  Fragment *find(int tag) const;

  // Gives every fragment back to the manager; the list is empty afterwards
  // and keeps its manager. Nothing happens without a manager.
  void release();
  // release, then no manager and no fragments.
  void clear();

  void filterAll(ColorTransform *transform, int mode, double a, double b);
  void setColorAll(const Color &colour);
  // Scales every fragment by (factor, factor, factor), mode 0.
  void scaleAll(float factor);
  // For each fragment of other: findOrAdd of its tag here, then a weighted
  // sum (mode 0) with (weight, weight, weight).
  void addList(const FragmentList &other, float weight);

  FragmentManager *manager = nullptr;
  Fragment *first = nullptr;
};

} // namespace LUtils
