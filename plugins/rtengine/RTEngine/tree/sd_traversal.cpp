// The packet traversal of the triangle tree: the whole packet walks the tree
// together, each node's rays sorted front to back per ray into the lists of
// its children, and the leaves tested in double precision four rays at a
// time, then in pairs, then singly.
#include <emmintrin.h>

#include <algorithm>

#include "plugins/rtengine/RTEngine/packets/ray_packet.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree.h"

namespace LUtils {
inline namespace RTEngineTree {

namespace {

// A range that meets the scene box only within this relative slack of its
// end still enters the tree (1 + 2^-20).
constexpr double kBoxSlack = 1.0000009536743164;
// Each ray's part of a leaf is widened by these before its faces are tested,
// so that a face cut at a split plane is found from both sides.
constexpr double kShrink = 0.99999;
constexpr double kGrow = 1.00001;
constexpr double kWiden = 1e-5;

struct FaceDoubles {
  double p0[3], e1[3], e2[3], n[3];
};

FaceDoubles faceDoubles(const SDFace &f) {
  FaceDoubles d;
  for (int a = 0; a < 3; ++a) {
    d.p0[a] = f.p0[a];
    d.e1[a] = f.e1[a];
    d.e2[a] = f.e2[a];
  }
  d.n[0] = d.e1[1] * d.e2[2] - d.e1[2] * d.e2[1];
  d.n[1] = d.e1[2] * d.e2[0] - d.e1[0] * d.e2[2];
  d.n[2] = d.e1[0] * d.e2[1] - d.e1[1] * d.e2[0];
  return d;
}

// The rays of one leaf test (entries first .. first + N - 1 of the list):
// what each lane reads, and the hits it writes.
template <int N> struct LeafLanes {
  int ray[N];
  bool active[N];
  double o[3][N], d[3][N], t0[N], t1[N], end[N], farT[N];
  int skip[N];

  // False when every ray of the group is done already.
  bool load(SDRayList &entry, int first, const uint8_t *done, bool sharedOrigin) {
    const RayPacket &p = *entry.packet;
    bool any = false;
    for (int k = 0; k < N; ++k) {
      ray[k] = entry.rays[first + k];
      active[k] = !done[ray[k]];
      any |= active[k];
    }
    if (!any) return false;
    for (int k = 0; k < N; ++k) {
      const int r = ray[k];
      const RTRay &c = p.rays[r];
      for (int a = 0; a < 3; ++a) {
        o[a][k] = p.origin[a][sharedOrigin ? 0 : r];
        d[a][k] = p.direction[a][r];
      }
      end[k] = entry.tmax[first + k];
      t0[k] = std::max(c.nearT, entry.tmin[first + k] * kShrink - kWiden);
      t1[k] = std::min(p.hitDistance[r], end[k] * kGrow + kWiden);
      entry.tmin[first + k] = t0[k];
      entry.tmax[first + k] = t1[k];
      farT[k] = c.farT;
      skip[k] = c.excludedTag;
    }
    return true;
  }
  void accept(RayPacket &p, SDRayList &entry, int first, int k, SDFace *face, double t, double u, double v) {
    const int r = ray[k];
    p.hitDistance[r] = t;
    p.hitFace[r] = face;
    p.hitWeight[0][r] = float(1.0 - u - v);
    p.hitWeight[1][r] = float(u);
    p.hitWeight[2][r] = float(v);
    p.hitTag[r] = face->tag;
    p.hit[r] = 1;
    p.rays[r].traced = 1;
    // Later faces of the leaf must be strictly nearer.
    t1[k] = t;
    entry.tmax[first + k] = t;
  }
  // A ray whose hit lies before the end of its part: no later list can hold
  // a nearer one.
  void finish(const RayPacket &p, uint8_t *done) const {
    for (int k = 0; k < N; ++k)
      if (active[k] && p.hitDistance[ray[k]] < end[k] * kShrink - kWiden) done[ray[k]] = 1;
  }
};

// Pairs and single rays, lane by lane. The vector kernel below runs the
// same operations in the same order, so a ray finds the same hit (to the
// bit) in a group of four as on its own.
template <int N> void leafKernel(SDRayList &entry, int first, SDFace *const *faces, uint32_t faceCount, uint8_t *done) {
  LeafLanes<N> l;
  if (!l.load(entry, first, done, false)) return;
  RayPacket &p = *entry.packet;
  for (uint32_t i = 0; i < faceCount; ++i) {
    SDFace *face = faces[i];
    const FaceDoubles f = faceDoubles(*face);
    for (int k = 0; k < N; ++k) {
      const double w[3] = {f.p0[0] - l.o[0][k], f.p0[1] - l.o[1][k], f.p0[2] - l.o[2][k]};
      const double dx = l.d[0][k], dy = l.d[1][k], dz = l.d[2][k];
      const double I = f.n[0] * w[0] + f.n[1] * w[1] + f.n[2] * w[2];
      const double D = f.n[0] * dx + f.n[1] * dy + f.n[2] * dz;
      // Strictly inside the part; a ray parallel to the face gives I * I >= 0.
      if (!l.active[k] || !((I - l.t0[k] * D) * (I - l.t1[k] * D) < 0.0)) continue;
      const double q[3] = {w[1] * dz - w[2] * dy, w[2] * dx - w[0] * dz, w[0] * dy - w[1] * dx};
      const double u = (f.e2[0] * q[0] + f.e2[1] * q[1] + f.e2[2] * q[2]) / D;
      if (!(u * u <= u)) continue;
      const double v = -(f.e1[0] * q[0] + f.e1[1] * q[1] + f.e1[2] * q[2]) / D;
      if (!((v - 1.0 + u) * v <= 0.0)) continue;
      if (face->tag == l.skip[k]) continue;
      const double t = I / D;
      if (t > l.farT[k]) continue;
      l.accept(p, entry, first, k, face, t, u, v);
    }
  }
  l.finish(p, done);
}

// Four rays in two pairs of double-precision lanes. With a shared origin
// p0 - origin is formed once per face for the whole group.
void leafKernel4(SDRayList &entry, int first, SDFace *const *faces, uint32_t faceCount, uint8_t *done,
                 bool sharedOrigin) {
  LeafLanes<4> l;
  if (!l.load(entry, first, done, sharedOrigin)) return;
  RayPacket &p = *entry.packet;
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), sign = _mm_set1_pd(-0.0);
  for (uint32_t i = 0; i < faceCount; ++i) {
    SDFace *face = faces[i];
    const FaceDoubles f = faceDoubles(*face);
    const double shared[3] = {f.p0[0] - l.o[0][0], f.p0[1] - l.o[1][0], f.p0[2] - l.o[2][0]};
    for (int h = 0; h < 4; h += 2) {
      __m128d w[3], d[3];
      for (int a = 0; a < 3; ++a) {
        w[a] = sharedOrigin ? _mm_set1_pd(shared[a]) : _mm_sub_pd(_mm_set1_pd(f.p0[a]), _mm_loadu_pd(&l.o[a][h]));
        d[a] = _mm_loadu_pd(&l.d[a][h]);
      }
      const __m128d n0 = _mm_set1_pd(f.n[0]), n1 = _mm_set1_pd(f.n[1]), n2 = _mm_set1_pd(f.n[2]);
      const __m128d I = _mm_add_pd(_mm_add_pd(_mm_mul_pd(n0, w[0]), _mm_mul_pd(n1, w[1])), _mm_mul_pd(n2, w[2]));
      const __m128d D = _mm_add_pd(_mm_add_pd(_mm_mul_pd(n0, d[0]), _mm_mul_pd(n1, d[1])), _mm_mul_pd(n2, d[2]));
      const __m128d a = _mm_mul_pd(_mm_sub_pd(I, _mm_mul_pd(_mm_loadu_pd(&l.t0[h]), D)),
                                   _mm_sub_pd(I, _mm_mul_pd(_mm_loadu_pd(&l.t1[h]), D)));
      __m128d ok = _mm_cmplt_pd(a, zero);
      if (_mm_movemask_pd(ok) == 0) continue;
      const __m128d q0 = _mm_sub_pd(_mm_mul_pd(w[1], d[2]), _mm_mul_pd(w[2], d[1]));
      const __m128d q1 = _mm_sub_pd(_mm_mul_pd(w[2], d[0]), _mm_mul_pd(w[0], d[2]));
      const __m128d q2 = _mm_sub_pd(_mm_mul_pd(w[0], d[1]), _mm_mul_pd(w[1], d[0]));
      const __m128d u = _mm_div_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(f.e2[0]), q0),
                                                         _mm_mul_pd(_mm_set1_pd(f.e2[1]), q1)),
                                              _mm_mul_pd(_mm_set1_pd(f.e2[2]), q2)),
                                   D);
      const __m128d e1q = _mm_add_pd(
          _mm_add_pd(_mm_mul_pd(_mm_set1_pd(f.e1[0]), q0), _mm_mul_pd(_mm_set1_pd(f.e1[1]), q1)),
          _mm_mul_pd(_mm_set1_pd(f.e1[2]), q2));
      const __m128d v = _mm_div_pd(_mm_xor_pd(e1q, sign), D);
      const __m128d t = _mm_div_pd(I, D);
      ok = _mm_and_pd(ok, _mm_cmple_pd(_mm_mul_pd(u, u), u));
      ok = _mm_and_pd(ok, _mm_cmple_pd(_mm_mul_pd(_mm_add_pd(_mm_sub_pd(v, one), u), v), zero));
      ok = _mm_and_pd(ok, _mm_cmpngt_pd(t, _mm_loadu_pd(&l.farT[h])));
      const int mask = _mm_movemask_pd(ok);
      if (mask == 0) continue;
      double ts[2], us[2], vs[2];
      _mm_storeu_pd(ts, t);
      _mm_storeu_pd(us, u);
      _mm_storeu_pd(vs, v);
      for (int j = 0; j < 2; ++j) {
        const int k = h + j;
        if ((mask >> j & 1) && l.active[k] && face->tag != l.skip[k]) l.accept(p, entry, first, k, face, ts[j], us[j], vs[j]);
      }
    }
  }
  l.finish(p, done);
}

} // namespace

void SDTree::intersectLeaf(const SDTreeNode &leaf, SDRayList &entry, uint8_t *done) {
  SDFace *const *faces = treeFaceArray + leaf.index();
  const uint32_t n = leaf.faceCount();
  const bool shared = entry.packet->ownOrigins == 0;
  entry.read = 0;
  int i = 0;
  for (; entry.count - i >= 4; i += 4) leafKernel4(entry, i, faces, n, done, shared);
  for (; entry.count - i >= 2; i += 2) leafKernel<2>(entry, i, faces, n, done);
  for (; i < entry.count; ++i) leafKernel<1>(entry, i, faces, n, done);
  entry.read = entry.count;
}

void SDTree::traceRays(RayPacket &packet, int threadIndex) {
  if (!root) return;
  if (threadIndex >= 0 && size_t(threadIndex) < contexts.size() && !contexts[size_t(threadIndex)]->rayStack.empty()) {
    traceStack(packet, contexts[size_t(threadIndex)]->rayStack);
    return;
  }
  // A thread the build made no context for walks a stack of its own.
  std::vector<SDRayList> stack(size_t(maxDepth) * 4 + 5);
  traceStack(packet, stack);
}

void SDTree::traceStack(RayPacket &packet, std::vector<SDRayList> &stack) {
  SDRayList &top = stack[0];
  top.start(root, &packet);
  const int count = int(std::min<uint32_t>(packet.count, uint32_t(kPacketRays)));
  for (int r = 0; r < count; ++r) {
    double tmin = packet.nearDistance[r], tmax = packet.farDistance[r];
    for (int a = 0; a < 3; ++a) {
      const bool down = packet.directionSign[a][r] != 0;
      const double entry = down ? sceneBox.max[a] : sceneBox.min[a];
      const double exit = down ? sceneBox.min[a] : sceneBox.max[a];
      const double o = packet.origin[a][r];
      tmin = std::max(tmin, (entry - o) * packet.inverseDirection[a][r]);
      tmax = std::min(tmax, (exit - o) * packet.inverseDirection[a][r]);
    }
    if (tmax * kBoxSlack >= tmin) top.append(r, tmin, tmax);
  }
  if (top.count == 0) return;
  uint8_t done[kPacketRays] = {};

  int e = 0;
  while (e >= 0) {
    SDRayList &E = stack[size_t(e)];
    if (!E.node || E.count == 0) {
      --e;
      continue;
    }
    const SDTreeNode &node = *E.node;
    if (node.isLeaf()) {
      if (node.faceCount() != 0) intersectLeaf(node, E, done);
      E.node = nullptr;
      --e;
      continue;
    }
    // The depth bound keeps this from happening; should it not, the stack
    // grows rather than overflows (entries are reached by index).
    if (size_t(e) + 4 > stack.size()) stack.resize(size_t(e) + 4);
    SDRayList &cur = stack[size_t(e)];
    const int a = node.axis();
    const double s = node.split();
    const SDTreeNode *c1 = nodes.at(node.index());
    const SDTreeNode *c2 = nodes.at(node.index() + 1);
    SDRayList &s0 = stack[size_t(e) + 1];
    SDRayList &s1 = stack[size_t(e) + 2];
    SDRayList &s2 = stack[size_t(e) + 3];
    s0.start(c1, &packet);
    s1.start(c2, &packet);
    s2.start(c1, &packet);
    cur.lists[0] = &s2;
    cur.lists[1] = &s1;
    cur.lists[2] = &s0;
    for (; cur.read < cur.count; ++cur.read) {
      const int r = cur.rays[cur.read];
      if (done[r]) continue;
      const double t0 = cur.tmin[cur.read], t1 = cur.tmax[cur.read];
      const double d = (s - double(packet.origin[a][r])) * packet.inverseDirection[a][r];
      const int g = packet.directionSign[a][r] != 0 ? 1 : 0;
      if ((d - t0) * (d - t1) <= 0.0) {
        cur.lists[g]->append(r, t0, d);
        cur.lists[g + 1]->append(r, d, t1);
      } else {
        cur.lists[g ^ (t0 > d ? 1 : 0)]->append(r, t0, t1);
      }
    }
    cur.node = nullptr;
    e += 3;
  }
}

} // namespace RTEngineTree
} // namespace LUtils
