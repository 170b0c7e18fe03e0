// The packet traversal of the triangle tree: the whole packet walks the tree
// together, each node's rays sorted front to back per ray into the lists of
// its children, and the leaves tested in double precision four rays at a
// time, then in pairs, then singly.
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

// The leaf test of N rays (entries first .. first + N - 1 of the list). The
// lanes run the same operations in the same order whatever N is, so a ray
// finds the same hit in a group of four as on its own. With a shared origin
// p0 - origin is formed once per face for the whole group.
template <int N, bool SharedOrigin>
void leafKernel(SDRayList &entry, int first, SDFace *const *faces, uint32_t faceCount, uint8_t *done) {
  RayPacket &p = *entry.packet;
  int ray[N];
  bool active[N];
  double o[N][3], d[N][3], t0[N], t1[N], end[N], farT[N];
  int skip[N];
  bool any = false;
  for (int k = 0; k < N; ++k) {
    const int r = entry.rays[first + k];
    ray[k] = r;
    active[k] = !done[r];
    any |= active[k];
  }
  if (!any) return;
  for (int k = 0; k < N; ++k) {
    const int r = ray[k];
    const RTRay &c = p.rays[r];
    const int src = SharedOrigin ? 0 : r;
    for (int a = 0; a < 3; ++a) {
      o[k][a] = p.origin[a][src];
      d[k][a] = p.direction[a][r];
    }
    end[k] = entry.tmax[first + k];
    t0[k] = std::max(c.nearT, entry.tmin[first + k] * kShrink - kWiden);
    t1[k] = std::min(p.hitDistance[r], end[k] * kGrow + kWiden);
    entry.tmin[first + k] = t0[k];
    entry.tmax[first + k] = t1[k];
    farT[k] = c.farT;
    skip[k] = c.excludedTag;
  }
  for (uint32_t i = 0; i < faceCount; ++i) {
    SDFace *face = faces[i];
    const FaceDoubles f = faceDoubles(*face);
    double w[N][3];
    for (int k = 0; k < N; ++k)
      for (int a = 0; a < 3; ++a) w[k][a] = f.p0[a] - o[SharedOrigin ? 0 : k][a];
    for (int k = 0; k < N; ++k) {
      const double I = f.n[0] * w[k][0] + f.n[1] * w[k][1] + f.n[2] * w[k][2];
      const double D = f.n[0] * d[k][0] + f.n[1] * d[k][1] + f.n[2] * d[k][2];
      // Strictly inside the part; a ray parallel to the face gives I * I >= 0.
      if (!active[k] || !((I - t0[k] * D) * (I - t1[k] * D) < 0.0)) continue;
      const double q[3] = {w[k][1] * d[k][2] - w[k][2] * d[k][1], w[k][2] * d[k][0] - w[k][0] * d[k][2],
                           w[k][0] * d[k][1] - w[k][1] * d[k][0]};
      const double u = (f.e2[0] * q[0] + f.e2[1] * q[1] + f.e2[2] * q[2]) / D;
      if (!(u * u <= u)) continue;
      const double v = -(f.e1[0] * q[0] + f.e1[1] * q[1] + f.e1[2] * q[2]) / D;
      if (!((v - 1.0 + u) * v <= 0.0)) continue;
      if (face->tag == skip[k]) continue;
      const double t = I / D;
      if (t > farT[k]) continue;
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
  }
  for (int k = 0; k < N; ++k) {
    const int r = ray[k];
    if (active[k] && p.hitDistance[r] < end[k] * kShrink - kWiden) done[r] = 1;
  }
}

} // namespace

void SDTree::intersectLeaf(const SDTreeNode &leaf, SDRayList &entry, uint8_t *done) {
  SDFace *const *faces = treeFaceArray + leaf.index();
  const uint32_t n = leaf.faceCount();
  const bool shared = entry.packet->ownOrigins == 0;
  entry.read = 0;
  int i = 0;
  for (; entry.count - i >= 4; i += 4) {
    if (shared)
      leafKernel<4, true>(entry, i, faces, n, done);
    else
      leafKernel<4, false>(entry, i, faces, n, done);
  }
  for (; entry.count - i >= 2; i += 2) leafKernel<2, false>(entry, i, faces, n, done);
  for (; i < entry.count; ++i) leafKernel<1, false>(entry, i, faces, n, done);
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
