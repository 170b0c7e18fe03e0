// The body of the ordered walk, included by wide_traversal.h once per
// instruction set with LUMO_WIDE_WALK naming the walk, so that each copy is
// compiled for its own target; Boxes is the box test. AnyHit is the ray's
// tr.anyHit, a constant of each copy, so that the nearest-hit walk carries
// neither the test nor the branch of the other.

template <class Boxes, bool AnyHit, class Leaf>
inline void LUMO_WIDE_WALK(const WideBvh &bvh, const RayHit &ray, const TraversalRay &tr, Leaf &leaf) {
  float tmin, tmax;
  segmentOf(ray, tmin, tmax);
  if (!(tmin <= tmax)) return;
  Boxes boxes(tr);
  boxes.setRange(tmin, tmax);
  // As forgiving on the way back as the box test that pushed the entries.
  float farthest = tmax * TraversalRay::slabWiden;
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
      // All but one of the children the ray enters wait on the stack: their
      // lines are fetched as they go there, while the walk goes on with the
      // one it picks.
      if (AnyHit) {
        // Any hit ends the walk, so the order of the others does not matter.
        do {
          const unsigned i = unsigned(__builtin_ctz(mask));
          mask &= mask - 1;
          prefetchChild(nodes, n.child[i], leaf);
          refs[sp] = n.child[i];
          dists[sp] = d[i];
          sp++;
        } while (mask);
        cur = n.child[first];
        prefetchChild(nodes, cur, leaf);
        continue;
      }
      const unsigned second = unsigned(__builtin_ctz(mask));
      mask &= mask - 1;
      if (mask == 0) {
        // Two: the farther one waits on the stack.
        const bool swap = d[second] < d[first];
        const unsigned nearer = swap ? second : first, farther = swap ? first : second;
        prefetchChild(nodes, n.child[farther], leaf);
        refs[sp] = n.child[farther];
        dists[sp] = d[farther];
        sp++;
        cur = n.child[nearer];
        prefetchChild(nodes, cur, leaf);
        continue;
      }
      // More: all of them, farthest first, onto the stack; the walk goes on
      // with the nearest, which ends up on top. Three and four are sorted by
      // a network without branches.
      mask |= (1u << first) | (1u << second);
      const int count = __builtin_popcount(mask);
      if (count <= 4) {
        float dd[4];
        uint64_t rr[4];
        int k = 0;
        do {
          const unsigned i = unsigned(__builtin_ctz(mask));
          mask &= mask - 1;
          dd[k] = d[i];
          rr[k++] = n.child[i];
        } while (mask);
        if (count == 3) {
          dd[3] = -INFINITY;
          rr[3] = 0;
        }
        // Descending: the pair (a, b) ends with the farther first.
        auto order = [&](int a, int b) {
          const bool swap = dd[a] < dd[b];
          const float fa = swap ? dd[b] : dd[a], fb = swap ? dd[a] : dd[b];
          const uint64_t ra = swap ? rr[b] : rr[a], rb = swap ? rr[a] : rr[b];
          dd[a] = fa;
          dd[b] = fb;
          rr[a] = ra;
          rr[b] = rb;
        };
        order(0, 1);
        order(2, 3);
        order(0, 2);
        order(1, 3);
        order(1, 2);
        for (int j = 0; j < count - 1; j++) {
          prefetchChild(nodes, rr[j], leaf);
          refs[sp + j] = rr[j];
          dists[sp + j] = dd[j];
        }
        sp += count - 1;
        cur = rr[count - 1];
        prefetchChild(nodes, cur, leaf);
        continue;
      }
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
      prefetchChild(nodes, cur, leaf);
      for (int j = top - count; j < sp; j++) prefetchChild(nodes, refs[j], leaf);
    }
    {
      int step = leaf(WideRef::first(cur), WideRef::count(cur));
      if (step == walkStop) return;
      if (step == walkShortened) {
        segmentOf(ray, tmin, tmax);
        boxes.setRange(tmin, tmax);
        farthest = tmax * TraversalRay::slabWiden;
      }
    }
  pop:
    for (;;) {
      if (sp == 0) return;
      --sp;
      if (dists[sp] <= farthest) {
        cur = refs[sp];
        break;
      }
    }
  }
}
