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
      // Every line of the node was asked for when its parent's test entered
      // it (below).
      alignas(32) float d[wideArity];
      unsigned mask = boxes.test(n, d);
      if (mask == 0) goto pop;
      // Every child the ray enters is asked for as soon as the test says so,
      // the one the walk goes on with too, each as its lane is first read:
      // on rays that miss the caches, the lines then come while the children
      // are sorted and stacked (random rays 6 to 40% faster than with each
      // child fetched as it went onto the stack and the next one read when
      // the walk came to it).
      const unsigned first = unsigned(__builtin_ctz(mask));
      prefetchChild(nodes, n.child[first], leaf);
      mask &= mask - 1;
      if (mask == 0) {
        cur = n.child[first];
        continue;
      }
      // All but one of the children the ray enters wait on the stack.
      if (AnyHit) {
        // Any hit ends the walk, so the order of the others does not matter,
        // nor their distances: a hit ends the walk before the range shortens.
        do {
          const unsigned i = unsigned(__builtin_ctz(mask));
          mask &= mask - 1;
          prefetchChild(nodes, n.child[i], leaf);
          refs[sp] = n.child[i];
          sp++;
        } while (mask);
        cur = n.child[first];
        continue;
      }
      const unsigned second = unsigned(__builtin_ctz(mask));
      prefetchChild(nodes, n.child[second], leaf);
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
      // with the nearest, which ends up on top. Three and four are sorted by
      // a network on integer keys (a distance's order as an integer above
      // the lane), which compiles to conditional moves, not branches.
      const int count = __builtin_popcount(mask) + 2;
      if (count <= 4) {
        auto keyOf = [&](unsigned i) { return uint64_t(orderedBits(d[i])) << 32 | i; };
        uint64_t key[4] = {keyOf(first), keyOf(second), 0, 0}; // a fourth of 0 sorts after any lane
        int k = 2;
        do {
          const unsigned i = unsigned(__builtin_ctz(mask));
          mask &= mask - 1;
          prefetchChild(nodes, n.child[i], leaf);
          key[k++] = keyOf(i);
        } while (mask);
        // Descending: the pair (a, b) ends with the farther first.
        auto order = [&](int a, int b) {
          const uint64_t hi = key[a] < key[b] ? key[b] : key[a], lo = key[a] < key[b] ? key[a] : key[b];
          key[a] = hi;
          key[b] = lo;
        };
        order(0, 1);
        order(2, 3);
        order(0, 2);
        order(1, 3);
        order(1, 2);
        for (int j = 0; j < count - 1; j++) {
          const unsigned i = unsigned(key[j]) & (wideArity - 1);
          refs[sp + j] = n.child[i];
          dists[sp + j] = d[i];
        }
        sp += count - 1;
        cur = n.child[unsigned(key[count - 1]) & (wideArity - 1)];
        continue;
      }
      // Five or more by insertion, in the order of their lanes (so that
      // equal distances keep it).
      int top = sp;
      auto insert = [&](unsigned i) {
        const float di = d[i];
        int j = top++;
        while (j > sp && dists[j - 1] < di) {
          dists[j] = dists[j - 1];
          refs[j] = refs[j - 1];
          j--;
        }
        dists[j] = di;
        refs[j] = n.child[i];
      };
      insert(first);
      insert(second);
      do {
        const unsigned i = unsigned(__builtin_ctz(mask));
        mask &= mask - 1;
        prefetchChild(nodes, n.child[i], leaf);
        insert(i);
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
        farthest = tmax * TraversalRay::slabWiden;
      }
    }
  pop:
    for (;;) {
      if (sp == 0) return;
      --sp;
      if (AnyHit || dists[sp] <= farthest) {
        cur = refs[sp];
        break;
      }
    }
  }
}
