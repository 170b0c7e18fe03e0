// Split choice, clipping and partition of the tree build.
#include "plugins/rtengine/RTEngine/tree/sd_split.h"

#include <algorithm>
#include <cmath>

#include "plugins/rtengine/RTEngine/tree/sd_face.h"
#include "plugins/rtengine/RTEngine/tree/sd_face_list.h"

namespace LUtils {
// Chooses where to cut a tree node and sorts its faces to the two sides of a plane. findSplit
// prices the possible cuts from a sample of the entries' bounds; partitionFaces sends each entry
// left or right and has clipFace cut those that straddle the plane. The face counts of a centre
// cut are estimates, so the real sizes are those the partition returns. Nothing is kept here
// between calls.
inline namespace RTEngineTree {

namespace {

// Faces thinner than this on an axis are not split on it.
constexpr float kMinExtent = 1e-6f;
// An accepted empty-space cut keeps this share of its cost as the cost to
// beat, so that later candidates compete against the discounted value.
constexpr double kEmptyCutDiscount = 0.89;
constexpr double kNoCost = 1e36;

} // namespace

// The two formulas meet at half the maximum level: with maxLevel 20 and factor 0.5, level 4 gives
// 3, level 10 gives 6 by either one, and level 12 gives 12 * 3 * 0.5 + 1 = 19.
int leafThreshold(int level, int maxLevel, float leafFactor) {
  if (2 * level < maxLevel) return int(float(level) * leafFactor + 1.0f);
  return int(float(level) * float(level - maxLevel / 2 + 1) * leafFactor + 1.0f);
}

SDSplit findSplit(const SDBox &B, const SDBox &F, int level, const SDFaceList &list, int start, int count) {
  SDSplit split;
  if (count <= 0) return split;
  const int step = std::max(1, int(std::floor(std::log10(double(count)))));
  float centre[3];
  for (int a = 0; a < 3; ++a) centre[a] = (F.min[a] + F.max[a]) * 0.5f;
  int64_t leftCount[3] = {0, 0, 0}, rightCount[3] = {0, 0, 0};
  auto sample = [&](int i) {
    for (int a = 0; a < 3; ++a) {
      leftCount[a] += list.minB[a][i] <= centre[a];
      rightCount[a] += list.maxB[a][i] >= centre[a];
    }
  };
  // Groups of four at 0, 4s, 8s and 12s per stretch of 16s entries, then the
  // rest with stride s: every entry once when s is 1.
  const int end = start + count;
  int pos = start;
  // With 500 entries the step is 2: 15 stretches of 32 give 16 samples each and the last 20
  // entries give 10, so 250 samples times 2 stand for 500.
  const int64_t stretch = int64_t(16) * step;
  for (int64_t pass = count / stretch; pass > 0; --pass, pos += int(stretch))
    for (int g = 0; g < 4; ++g)
      for (int k = 0; k < 4; ++k) sample(pos + 4 * step * g + k);
  for (int i = pos; i < end; i += step) sample(i);

  double best = kNoCost;
  float extent[3];
  for (int a = 0; a < 3; ++a) extent[a] = B.max[a] - B.min[a];
  const float n = float(count);
  for (int a = 0; a < 3; ++a) {
    if (F.max[a] - F.min[a] < kMinExtent) continue;
    const float e1 = extent[(a + 1) % 3], e2 = extent[(a + 2) % 3];
    auto halfArea = [&](float len) { return (e2 + len) * e1 + len * e2; };
    if (F.min[a] > B.min[a]) {
      const float cost = halfArea(B.max[a] - F.min[a]) * n;
      if (best > double(cost)) {
        // For 100 faces filling 4 to 10 of a node 10 wide on each axis, this cut costs 220 * 100 =
        // 22000 and leaves 19580 to beat. A centre cut at 7 with 50 faces a side costs 12000 +
        // 8000 = 20000 and loses, though it is below 22000.
        best = kEmptyCutDiscount * double(cost);
        split = {a, F.min[a], level, 0, count};
      }
    }
    if (B.max[a] > F.max[a]) {
      const float cost = halfArea(F.max[a] - B.min[a]) * n;
      if (best > double(cost)) {
        best = kEmptyCutDiscount * double(cost);
        split = {a, F.max[a], level, count, 0};
      }
    }
    const int64_t l = leftCount[a] * step, r = rightCount[a] * step;
    const float cost = float(l) * halfArea(centre[a] - B.min[a]) + float(r) * halfArea(B.max[a] - centre[a]);
    // On equal cost the centre cut wins, also over one found on an earlier axis.
    if (best >= double(cost)) {
      best = double(cost);
      split = {a, centre[a], level + 1, l, r};
    }
  }
  return split;
}

void clipFace(const SDFace &f, int a, float x, SDBox &below, SDBox &above) {
  below = above = SDBox::empty();
  const Vector v[3] = {f.p0, f.p0 + f.e1, f.p0 + f.e2};
  const float d0 = f.p0[a] - x;
  const float d[3] = {d0, d0 + f.e1[a], d0 + f.e2[a]};
  for (int k = 0; k < 3; ++k) {
    if (d[k] <= 0.0f) below.grow(v[k]);
    if (d[k] >= 0.0f) above.grow(v[k]);
  }
  static const int edges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  for (const auto &e : edges) {
    const int s = e[0], t = e[1];
    if (!(d[s] * d[t] < 0.0f)) continue;
    float u = -d[s] / (d[t] - d[s]);
    u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
    Vector p = v[s] + (v[t] - v[s]) * u;
    // Puts the crossing point exactly on the plane, so that rounding in the interpolation leaves
    // no gap or overlap between the two boxes.
    p[a] = x;
    below.grow(p);
    above.grow(p);
  }
}

SDPartition partitionFaces(const SDFaceList &list, int start, int count, int axis, float x, SDFaceList &left,
                           SDFaceList &right) {
  SDPartition out;
  const int rightBefore = right.count;
  // Each entry read writes at most one entry to the left, so with start 0 the write index never
  // passes the read index and the list can be split in place.
  int w = 0;
  for (int i = start; i < start + count; ++i) {
    // Read whole before writing: the left side may be the list read.
    const SDBox box = list.box(i);
    SDFace *face = list.faces[i];
    if (box.max[axis] <= x) {
      left.set(w++, box, face);
      out.leftBox.grow(box);
    } else if (box.min[axis] >= x) {
      right.set(right.count++, box, face);
      out.rightBox.grow(box);
    } else {
      SDBox below, above;
      clipFace(*face, axis, x, below, above);
      // clipFace cuts the whole triangle, while the entry's box may already be only a part of it;
      // the intersection keeps what earlier splits cut away from coming back.
      const SDBox upper = above.intersect(box), lower = below.intersect(box);
      if (upper.min[axis] <= upper.max[axis]) {
        right.set(right.count++, upper, face);
        out.rightBox.grow(upper);
      }
      if (lower.min[axis] <= lower.max[axis]) {
        left.set(w++, lower, face);
        out.leftBox.grow(lower);
      }
    }
  }
  out.left = w;
  // The right list may already hold entries from before this call, so only the growth is reported,
  // whereas the left count is replaced.
  out.right = right.count - rightBefore;
  left.count = w;
  return out;
}

} // namespace RTEngineTree
} // namespace LUtils
