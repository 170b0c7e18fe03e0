// The shared patch steps: ring store storage, setting up the depth-0 patch,
// the refinement rules, limit positions, limit normals and displacement.
#include "plugins/geometry/base/subdivision/subdiv_mesh.h"

#include <algorithm>
#include <cmath>

#include "plugins/geometry/base/subdivision/smoothed_base_mesh.h"

namespace LUtils {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// New vertices never have longer rings than this (centre included).
constexpr int kNewVertexRing = 8;

// One buffer per thread for rings too long for the fixed array. busy is set while a
// RingStoreBuffer holds it, because a resize would move entries still in use.
struct ThreadRingBuffer {
  std::vector<RingEntry> entries;
  bool busy = false;
};
thread_local ThreadRingBuffer threadRings;

// alpha of the vertex rule for m neighbours (diagonals counting half).
float loopAlpha(float m) {
  // For m = 6 the cosine is 0.5, so c is 0.5 and alpha 0.375. A vertex among four quads also has m
  // = 6: four edges plus four diagonals at one half.
  double c = 0.375 + 0.25 * std::cos(kTwoPi / m);
  return float(0.625 - c * c);
}

} // namespace

// Picks the storage by ring length: the fixed array, else the thread's buffer if free, else a
// vector of its own, as when a patch is drawn while another on this thread holds the buffer.
template <int N> RingStoreBuffer<N>::RingStoreBuffer(int capacity) {
  store.corners = N;
  store.capacity = capacity;
  size_t need = size_t(RingStore::kSlots) * N * size_t(capacity);
  if (capacity <= kFixedCapacity) {
    store.entries = fixed;
  } else if (!threadRings.busy) {
    threadRings.busy = usesThreadBuffer = true;
    if (threadRings.entries.size() < need) threadRings.entries.resize(need);
    store.entries = threadRings.entries.data();
  } else {
    own.resize(need);
    store.entries = own.data();
  }
}

// Only the object that took the thread buffer gives it back; its entries stay allocated for the
// next long-ringed patch.
template <int N> RingStoreBuffer<N>::~RingStoreBuffer() {
  if (usesThreadBuffer) threadRings.busy = false;
}

// Only repoints ring[k] into the store, with no entry copied; a negative slot means the one of the
// current level.
template <int N> void SubdivMesh<N>::setRingStore(RingStore *store, int slot) {
  ringStore = store;
  if (slot < 0) slot = level;
  for (int k = 0; k < N; k++) ring[k] = store->ring(slot, k);
}

template <int N> int SubdivMesh<N>::maxEdgeLevel() const {
  int m = 0;
  for (int k = 0; k < N; k++) m = std::max(m, edgeLevel[k]);
  return m;
}

// Refinement keeps a ring's length and new vertices need at most 8 entries, so the longest
// starting ring or 8, whichever is larger, serves every level.
template <int N> int SubdivMesh<N>::storeCapacity(const CornerRing *rings) {
  size_t e = kNewVertexRing;
  for (int i = 0; i < N; i++) e = std::max(e, rings[i].size());
  return int(e);
}

// Checks every ring before writing anything, so a false return leaves the patch as it was.
// endPositions, when given, must cover the same vertex indices as mesh.positions; its length is
// not checked here.
template <int N>
bool SubdivMesh<N>::startFromMesh(const SmoothedBaseMesh &mesh, const int *levels, DrawCallback *cb,
                                  const CornerRing *rings, const int *gaps, const Vector *endPositions,
                                  RingStore *store) {
  int numVerts = std::min(mesh.numVertices, int(mesh.positions.size()));
  for (int i = 0; i < N; i++) {
    // The last entry is the centre, so L counts the neighbours alone.
    int L = int(rings[i].size()) - 1;
    // A border corner has at least its two border neighbours, an inner one
    // at least three: the rules then never read outside a ring.
    if (L < 2 || int(rings[i].size()) > store->capacity) return false;
    if (gaps[i] == -1 ? L < 3 : (gaps[i] < 1 || gaps[i] > L - 1)) return false;
    for (const RingVertex &rv : rings[i]) {
      if (rv.vertex < 0 || rv.vertex >= numVerts) return false;
    }
  }
  level = 0;
  callback = cb;
  moving = endPositions != nullptr;
  setRingStore(store, 0);
  for (int i = 0; i < N; i++) {
    // Ring i belongs to corner i + 1; for a triangle, ring 2 goes to corner 0.
    int k = (i + 1) % N;
    const CornerRing &in = rings[i];
    for (size_t j = 0; j < in.size(); j++) {
      const Vector &p0 = mesh.positions[size_t(in[j].vertex)];
      ring[k][j].point = {{p0, endPositions ? endPositions[in[j].vertex] : p0}};
      ring[k][j].edgeFlag = in[j].edgeFlag;
    }
    lastIndex[k] = int(in.size()) - 1;
    boundaryGap[k] = gaps[i];
  }
  // Deeper levels would run past the sub-triangle index and the ring store;
  // clamping every edge alike keeps neighbours agreeing on shared edges.
  for (int k = 0; k < N; k++) {
    edgeLevel[k] = std::clamp(levels[k], 0, kMaxSubdivLevel);
    fixedCorner[k] = 0;
  }
  return true;
}

// S is the weighted sum, not yet divided by its total weight m. A quad's own diagonal corner is
// missing from the ring and is added here: four edges and three listed diagonals give 5.5, the
// missing one makes 6.
template <int N> void SubdivMesh<N>::vertexSum(int k, int s, Vector &S, float &m) const {
  S = Vector(0.0f, 0.0f, 0.0f);
  m = 0.0f;
  for (int j = 0; j < lastIndex[k]; j++) {
    float w = ring[k][j].edgeFlag ? 1.0f : 0.5f;
    S += ring[k][j].point.p[s] * w;
    m += w;
  }
  if (N == 4) {
    S += ownDiagonal(k).p[s] * 0.5f;
    m += 0.5f;
  }
}

// Entry j of the output is the refined counterpart of entry j here, so length, gap and flags carry
// over. The output uses a separate slot because each new point still reads its unrefined
// neighbours.
template <int N> void SubdivMesh<N>::refine(SubdivMesh &out) const {
  out.callback = callback;
  out.level = level;
  out.moving = moving;
  out.setRingStore(ringStore, level + RingStore::kRefinedSlot);
  for (int k = 0; k < N; k++) {
    const int L = lastIndex[k], g = boundaryGap[k];
    const RingEntry *r = ring[k];
    RingEntry *o = out.ring[k];
    out.lastIndex[k] = L;
    out.boundaryGap[k] = g;
    // The rules reach at most two entries past either end (L >= 2).
    auto R = [&](int i) -> const RingEntry & { return r[i < 0 ? i + L : (i >= L ? i - L : i)]; };
    for (int s = 0; s < samples(); s++) {
      const Vector v = r[L].point.p[s];
      const Vector C = N == 4 ? ownDiagonal(k).p[s] : Vector(0.0f, 0.0f, 0.0f);
      Vector centre;
      if (g < 0) {
        Vector S;
        float m;
        vertexSum(k, s, S, m);
        float a = loopAlpha(m);
        centre = v * (1.0f - a) + S * (a / m);
      } else {
        // Uses the two border neighbours alone, so a border curve does not depend on the faces
        // inside it.
        centre = (R(g - 1).point.p[s] + v * 6.0f + R(g).point.p[s]) / 8.0f;
      }
      o[L].point.p[s] = centre;
      for (int j = 0; j < L; j++) {
        const Vector &rj = r[j].point.p[s];
        Vector np;
        // Entries g - 1 and g are the two border edges, which have a face on one side only and so
        // take the plain midpoint.
        if (g >= 0 && (j == g || j == g - 1)) {
          np = (v + rj) * 0.5f;
        } else if (!r[j].edgeFlag) {
          // A diagonal entry turns into its quad's face point: the centre, the far corner and the
          // two edge neighbours beside it in the ring are that quad's corners.
          np = (v + R(j - 1).point.p[s] + rj + R(j + 1).point.p[s]) * 0.25f;
        } else {
          // a and b stand for the vertices opposite the edge on its two sides. Where the side is a
          // quad, the next entry is a diagonal, and the midpoint of the quad's far edge is used
          // instead.
          Vector a = R(j + 1).point.p[s], b = R(j - 1).point.p[s];
          if (!R(j + 1).edgeFlag) a = (a + R(j + 2).point.p[s]) * 0.5f;
          if (!R(j - 1).edgeFlag) b = (b + R(j - 2).point.p[s]) * 0.5f;
          // A quad patch's own face lies between entries L-1 and 0: the far
          // edge of its own quad stands in for the opposite vertex.
          if (N == 4 && j == 0) b = (b + C) * 0.5f;
          if (N == 4 && j == L - 1) a = (a + C) * 0.5f;
          np = (v * 3.0f + rj * 3.0f + a + b) / 8.0f;
        }
        o[j].point.p[s] = np;
      }
    }
    for (int j = 0; j <= L; j++) {
      o[j].edgeFlag = r[j].edgeFlag;
      if (!moving) o[j].point.p[1] = o[j].point.p[0];
    }
  }
}

// Crosses two tangents built from the undisplaced ring. The cosine and sine weights around a full
// turn, and the border weights for four or more neighbours, sum to zero, so the centre drops out
// there.
template <int N> VertexPair SubdivMesh<N>::cornerNormal(int k) const {
  const int L = lastIndex[k], g = boundaryGap[k];
  const RingEntry *r = ring[k];
  VertexPair out;
  for (int s = 0; s < samples(); s++) {
    const Vector v = r[L].point.p[s];
    const Vector C = N == 4 ? ownDiagonal(k).p[s] : Vector(0.0f, 0.0f, 0.0f);
    if (g < 0) {
      Vector t1(0.0f, 0.0f, 0.0f), t2(0.0f, 0.0f, 0.0f);
      if (N == 4) t1 += C;
      // A quad's own diagonal takes angle 0 in t1, and the ring follows from one step on. With L =
      // 7 there are eight directions 45 degrees apart.
      const int shift = N == 4 ? 1 : 0;
      // cos and sin of 2 pi (j + shift) / (L + shift), stepped by rotation.
      const double step = kTwoPi / (L + shift);
      const double cs = std::cos(step), sn = std::sin(step);
      double c = shift ? cs : 1.0, si = shift ? sn : 0.0;
      for (int j = 0; j < L; j++) {
        t1 += r[j].point.p[s] * float(c);
        t2 += r[j].point.p[s] * float(si);
        // The new sine still needs the old cosine, hence the temporary.
        const double nc = c * cs - si * sn;
        si = si * cs + c * sn;
        c = nc;
      }
      out.p[s] = normalize(crossf(t1, t2));
      continue;
    }
    Vector along = r[g].point.p[s] - r[g - 1].point.p[s];
    Vector across;
    if (L == 2) {
      across = r[0].point.p[s] + r[1].point.p[s] - v * 2.0f;
    } else if (L == 3) {
      // The one neighbour not on the border: entry 2 for g = 1, entry 0 for g = 2.
      across = r[(g + 1) % 3].point.p[s] - v;
    } else {
      // The neighbours span half a turn from entry g round to g - 1, a quad's own diagonal adding
      // one step. A triangle patch with L = 5 and g = 2 has theta = 45 degrees, and entries 3, 4
      // and 0 fall at 45, 90 and 135.
      double theta = kPi / (N == 4 ? L : L - 1);
      Vector sum(0.0f, 0.0f, 0.0f);
      // sin(m theta) for m = 1, 2, ..., stepped by rotation.
      const double cs = std::cos(theta), sn = std::sin(theta);
      double c = cs, si = sn;
      auto add = [&](const Vector &u) {
        sum += u * float(si);
        const double nc = c * cs - si * sn;
        si = si * cs + c * sn;
        c = nc;
      };
      for (int j = g + 1; j < L; j++) add(r[j].point.p[s]);
      // The own face lies between entries L - 1 and 0, so its diagonal has to be added between the
      // two loops to get the right angle.
      if (N == 4) add(C);
      for (int j = 0; j <= g - 2; j++) add(r[j].point.p[s]);
      // Negated so that across points into the surface, as in the shorter cases, and the normal
      // keeps its side.
      across = -((r[g - 1].point.p[s] + r[g].point.p[s]) * float(std::sin(theta)) +
                 sum * float(2.0 * std::cos(theta) - 2.0));
    }
    Vector n = crossf(along, across);
    float len = n.length();
    // A nearly zero vector is returned undivided, so a degenerate border corner can yield a normal
    // shorter than unit length.
    out.p[s] = len > 1e-12f ? n / len : n;
  }
  if (!moving) out.p[1] = out.p[0];
  return out;
}

// Turns ring points into limit positions and displaces them. The rings stay untouched, so
// displacement never feeds into deeper refinement.
template <int N> void SubdivMesh<N>::evaluateCorners() {
  for (int k = 0; k < N; k++) {
    // Fixed corners already hold the average of the parent's displaced corners; evaluating them
    // again would pull them off the shared edge.
    if (fixedCorner[k]) continue;
    nrm[k] = cornerNormal(k);
    const int L = lastIndex[k], g = boundaryGap[k];
    const RingEntry *r = ring[k];
    for (int s = 0; s < samples(); s++) {
      const Vector v = r[L].point.p[s];
      if (g >= 0) {
        pos[k].p[s] = (r[g - 1].point.p[s] + v * 4.0f + r[g].point.p[s]) / 6.0f;
        continue;
      }
      Vector S;
      float m;
      vertexSum(k, s, S, m);
      float a = loopAlpha(m);
      // With m = 6, alpha is 0.375 and omega 0.5: half the centre plus S / 12.
      float omega = 8.0f * a / (8.0f * a + 3.0f);
      pos[k].p[s] = v * (1.0f - omega) + S * (omega / m);
    }
    if (!moving) pos[k].p[1] = pos[k].p[0];
    float amount = 0.0f;
    if (callback) callback->getDisplacement(1, &pos[k], &nrm[k], &coord[k], &amount);
    // Both samples move by the one amount, including the copied second sample of a static patch;
    // an amount left at 0 moves nothing.
    for (int s = 0; s < 2; s++) pos[k].p[s] += nrm[k].p[s] * amount;
  }
}

// The template bodies are in this source file, so other sources can link only against the sizes
// instantiated here.
template class SubdivMesh<3>;
template class SubdivMesh<4>;
template class RingStoreBuffer<3>;
template class RingStoreBuffer<4>;

} // namespace LUtils
