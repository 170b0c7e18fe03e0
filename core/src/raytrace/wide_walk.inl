// The bodies of the walks, included by wide_traversal.h once per
// instruction set with LUMO_WIDE_WALK (nearest hit) and LUMO_WIDE_ANY_WALK
// (any hit) naming them, so that each copy is compiled for its own target;
// Boxes is the box test. The caller picks the walk by the ray's tr.anyHit,
// so that the nearest-hit walk carries none of the other's code.

// The any-hit walk: no order, no distances, and a node loop with a copy for
// each octant of directions (Boxes::byOctant), whose node tests read their
// rows as constants and hold six of the box test's terms in registers, read
// anew after each leaf. The nearest-hit walk below keeps one node loop: on
// random rays its eight copies, each with its sorting network, cost more in
// time than their fewer instructions saved.
template <class Boxes, class Leaf>
inline void LUMO_WIDE_ANY_WALK(const WideBvh &bvh, const RayHit &ray, const TraversalRay &tr, Leaf &leaf) {
  float tmin, tmax;
  segmentOf(ray, tmin, tmax);
  if (!(tmin <= tmax)) return;
  Boxes boxes(tr);
  boxes.setRange(tmin, tmax);
  const WideNode *nodes = bvh.nodes.data();
  uint64_t refs[wideStackSize];
  int sp = 0;
  uint64_t cur = bvh.root;
  // From cur down to the next leaf the ray enters, into cur; false when the
  // stack runs out first. `held` is the box test's terms, `rows` the rows of
  // a node the ray reads.
  auto descend = [&](const Boxes &held, auto rows) __attribute__((always_inline)) {
    while (!WideRef::isLeaf(cur)) {
      const WideNode &n = nodes[cur];
      // Every line of the node was asked for when its parent's test entered
      // it (as in the nearest-hit walk).
      alignas(32) float d[wideArity];
      unsigned mask = held.test(n, d, rows);
      if (mask == 0) {
        if (sp == 0) return false;
        cur = refs[--sp];
        continue;
      }
      const unsigned first = unsigned(__builtin_ctz(mask));
      prefetchChild(nodes, n.child[first], leaf);
      mask &= mask - 1;
      // Any hit ends the walk, so the order of the others does not matter,
      // nor their distances: a hit ends the walk before the range shortens.
      while (mask) {
        const unsigned i = unsigned(__builtin_ctz(mask));
        mask &= mask - 1;
        prefetchChild(nodes, n.child[i], leaf);
        refs[sp++] = n.child[i];
      }
      cur = n.child[first];
    }
    return true;
  };
  for (;;) {
    // The box test's terms as the node loop holds them: read anew after each
    // leaf (where the walk goes on to a node), so that the leaf test, which
    // wants most registers, does not make the compiler keep them on the
    // stack for every node test.
    if (!WideRef::isLeaf(cur)) {
      const Boxes &held = reloaded(boxes);
      if (!Boxes::byOctant(tr.negative, [&](auto rows) __attribute__((always_inline)) { return descend(held, rows); }))
        return;
    }
    const int step = leaf(WideRef::first(cur), WideRef::count(cur));
    if (step == walkStop) return;
    if (step == walkShortened) {
      segmentOf(ray, tmin, tmax);
      boxes.setRange(tmin, tmax);
    }
    if (sp == 0) return;
    cur = refs[--sp];
  }
}

template <class Boxes, class Leaf>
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
      if (dists[sp] <= farthest) {
        cur = refs[sp];
        break;
      }
    }
  }
}
