// Per-pixel fragment lists.
#include "core/src/framebuffer/fragment_list.h"

namespace LUtils {

Fragment *FragmentList::find(int tag) const {
  for (Fragment *f = first; f; f = f->next)
    if (f->getTag() == tag) return f;
  return nullptr;
}

Fragment *FragmentList::findOrAdd(int tag) {
  // Trails the walk by one node, so after a failed search it is the tail and the append needs no
  // second walk; null means the list was empty.
  Fragment *last = nullptr;
  for (Fragment *f = first; f; f = f->next) {
    if (f->getTag() == tag) return f;
    last = f;
  }
  if (!manager) return nullptr;
  Fragment *f = manager->newFragment();
  if (!f) return nullptr;
  // Walks stop at a null link, so this one must be cleared before the fragment is chained in.
  f->next = nullptr;
  f->setTag(tag);
  if (last) last->next = f;
  else first = f;
  return f;
}

void FragmentList::release() {
  if (!manager) return;
  // Read the link first: the manager may reuse it for its free list.
  for (Fragment *f = first; f;) {
    Fragment *n = f->next;
    manager->deleteFragment(f);
    f = n;
  }
  first = nullptr;
}

void FragmentList::clear() {
  // Must run while manager is still set: release returns at once without one, and the fragments
  // would never go back.
  release();
  manager = nullptr;
  first = nullptr;
}

void FragmentList::filterAll(ColorTransform *transform, int mode, double a, double b) {
  for (Fragment *f = first; f; f = f->next) f->filter(transform, mode, a, b);
}

void FragmentList::setColorAll(const Color &colour) {
  for (Fragment *f = first; f; f = f->next) f->setColor(colour);
}

void FragmentList::scaleAll(float factor) {
  for (Fragment *f = first; f; f = f->next) f->scale(Color(factor), 0);
}

// Tags repeated in other all add into the same fragment here. A tag for which findOrAdd yields
// null is skipped.
void FragmentList::addList(const FragmentList &other, float weight) {
  for (Fragment *f = other.first; f; f = f->next)
    if (Fragment *mine = findOrAdd(f->getTag())) mine->accumulate(f, Color(weight), 0);
}

} // namespace LUtils
