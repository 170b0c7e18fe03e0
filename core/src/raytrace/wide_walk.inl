// The body of the ordered walk, included by wide_traversal.h once per
// instruction set with LUMO_WIDE_WALK naming the walk and LUMO_WIDE_BOXES its
// box test, so that each copy is compiled for its own target.

template <class Leaf>
inline void LUMO_WIDE_WALK(const WideBvh &bvh, const RayHit &ray, const TraversalRay &tr, Leaf &leaf) {
  float tmin, tmax;
  segmentOf(ray, tmin, tmax);
  if (!(tmin <= tmax)) return;
  LUMO_WIDE_BOXES boxes(tr);
  boxes.setRange(tmin, tmax);
  const WideNode *nodes = bvh.nodes.data();
  uint64_t refs[wideStackSize];
  float dists[wideStackSize];
  int sp = 0;
  uint64_t cur = bvh.root;
  for (;;) {
    while (!WideRef::isLeaf(cur)) {
      const WideNode &n = nodes[cur];
      alignas(32) float d[wideArity];
      unsigned mask = boxes.test(n, d);
      if (mask == 0) goto pop;
      const unsigned first = unsigned(__builtin_ctz(mask));
      mask &= mask - 1;
      if (mask == 0) {
        cur = n.child[first];
        continue;
      }
      const unsigned second = unsigned(__builtin_ctz(mask));
      mask &= mask - 1;
      if (mask == 0) {
        // Two: the farther one waits on the stack.
        const bool swap = d[second] < d[first];
        const unsigned nearer = swap ? second : first, farther = swap ? first : second;
        refs[sp] = n.child[farther];
        dists[sp] = d[farther];
        sp++;
        cur = n.child[nearer];
        continue;
      }
      // More: all of them, farthest first, onto the stack; the walk goes on
      // with the nearest, which ends up on top.
      mask |= (1u << first) | (1u << second);
      int top = sp;
      do {
        int i = __builtin_ctz(mask);
        mask &= mask - 1;
        float di = d[i];
        int j = top++;
        while (j > sp && dists[j - 1] < di) {
          dists[j] = dists[j - 1];
          refs[j] = refs[j - 1];
          j--;
        }
        dists[j] = di;
        refs[j] = n.child[i];
      } while (mask);
      sp = top - 1;
      cur = refs[sp];
    }
    {
      int step = leaf(WideRef::first(cur), WideRef::count(cur));
      if (step == walkStop) return;
      if (step == walkShortened) {
        segmentOf(ray, tmin, tmax);
        boxes.setRange(tmin, tmax);
      }
    }
  pop:
    for (;;) {
      if (sp == 0) return;
      --sp;
      // As forgiving as the box test that pushed the entry.
      if (dists[sp] <= tmax * TraversalRay::slabWiden) {
        cur = refs[sp];
        break;
      }
    }
  }
}
