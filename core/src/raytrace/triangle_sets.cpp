// Static and moving triangle stores: registration, tree build and leaf tests.
#include "core/src/raytrace/triangle_sets.h"

#include <algorithm>
#include <cmath>

namespace LUtils {

namespace {

bool finiteCorners(const float *c, int n) {
  for (int k = 0; k < n; k++)
    if (!std::isfinite(c[k])) return false;
  return true;
}

StaticBox cornerBox(const float *c) {
  StaticBox b;
  b.makeEmpty();
  for (int k = 0; k < 3; k++) b.extend(Vector(c[3 * k], c[3 * k + 1], c[3 * k + 2]));
  return b;
}

class TriangleSplitter : public RefSplitter {
 public:
  explicit TriangleSplitter(const std::vector<float> &corners) : corners_(corners) {}
  bool canSplit(uint32_t) const override { return true; }
  void split(uint32_t item, const StaticBox &box, int axis, float pos, StaticBox &left,
             StaticBox &right) const override {
    splitTriangleBox(&corners_[size_t(item) * 9], box, axis, pos, left, right);
  }

 private:
  const std::vector<float> &corners_;
};

// The leaf loop shared by both stores: `corners(p, buf)` gives the packed
// triangle's corners at the ray's time, or null when it does not exist then.
template <class Packed, class Prim, class Corners>
bool intersectStore(const Bvh &bvh, const std::vector<Packed> &packed, Prim *prims, RayHit &ray,
                    const TraversalRay &tr, const WatertightRay &wr, Corners &&corners) {
  if (packed.empty()) return false;
  bool any = false;
  traverseBvh(bvh, ray, tr, [&](uint32_t first, uint32_t count) {
    double tmin, tmax;
    rayRange(ray, tmin, tmax);
    bool hit = false;
    double buf[9];
    for (uint32_t i = first; i < first + count; i++) {
      const Packed &p = packed[i];
      if (p.id == ray.skipID) continue;
      const auto *c = corners(p, buf);
      double t, w0, w1, w2;
      if (!c || !hitTriangle(wr, c, c + 3, c + 6, tmin, tmax, t, w0, w1, w2)) continue;
      tmax = t;
      ray.hitDist = t;
      ray.w0 = float(w0);
      ray.w1 = float(w1);
      ray.w2 = float(w2);
      ray.hitPrim = &prims[p.tri];
      ray.hitID = p.id;
      hit = true;
    }
    any |= hit;
    return hit;
  });
  return any;
}

} // namespace

void splitTriangleBox(const float *corners, const StaticBox &box, int axis, float pos, StaticBox &left,
                      StaticBox &right) {
  left.makeEmpty();
  right.makeEmpty();
  Vector v[3];
  float d[3];
  for (int k = 0; k < 3; k++) {
    v[k].set(corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]);
    d[k] = v[k][axis] - pos;
    if (d[k] <= 0) left.extend(v[k]);
    if (d[k] >= 0) right.extend(v[k]);
  }
  for (int k = 0; k < 3; k++) {
    int a = k, b = (k + 1) % 3;
    if (d[a] * d[b] < 0) {
      float s = (0.0f - d[a]) / (d[b] - d[a]);
      Vector p = v[a] + (v[b] - v[a]) * s;
      p[axis] = pos;
      left.extend(p);
      right.extend(p);
    }
  }
  left = intersectBoxes(left, box);
  right = intersectBoxes(right, box);
  if (!left.isEmpty()) left.max[axis] = std::min(left.max[axis], pos);
  if (!right.isEmpty()) right.min[axis] = std::max(right.min[axis], pos);
}

void StaticTriangleSet::add(GeometryGenerator *owner, int index, const float corners[9]) {
  prims_.emplace_back();
  prims_.back().set(owner, index, corners);
  corners_.insert(corners_.end(), corners, corners + 9);
}

void StaticTriangleSet::build(const BvhBuildSettings &settings, int threadCount, ThreadManager *tm,
                              ProgressCallback *progress) {
  std::vector<BuildRef> refs;
  refs.reserve(prims_.size());
  for (size_t i = 0; i < prims_.size(); i++) {
    const float *c = &corners_[i * 9];
    if (!finiteCorners(c, 9)) continue;
    refs.push_back(BuildRef{cornerBox(c), uint32_t(i)});
  }
  TriangleSplitter splitter(corners_);
  buildBvh(std::move(refs), settings, &splitter, threadCount, tm, progress, bvh_);
  packed_.resize(bvh_.items.size());
  for (size_t i = 0; i < bvh_.items.size(); i++) {
    uint32_t t = bvh_.items[i];
    const float *c = &corners_[size_t(t) * 9];
    Packed &p = packed_[i];
    std::copy(c, c + 9, p.c);
    p.id = prims_[t].id;
    p.tri = t;
  }
}

bool StaticTriangleSet::intersect(RayHit &ray, const TraversalRay &tr, const WatertightRay &wr) const {
  return intersectStore(bvh_, packed_, const_cast<RayServerTriangle *>(prims_.data()), ray, tr, wr,
                        [](const Packed &p, double *) { return p.c; });
}

void StaticTriangleSet::clear() {
  std::vector<RayServerTriangle>().swap(prims_);
  std::vector<float>().swap(corners_);
  std::vector<Packed>().swap(packed_);
  bvh_.clear();
}

uint64_t StaticTriangleSet::bytes() const {
  return prims_.capacity() * sizeof(RayServerTriangle) + corners_.capacity() * sizeof(float) +
         packed_.capacity() * sizeof(Packed) + bvh_.bytes();
}

void MovingTriangleSet::add(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0,
                            float t1) {
  prims_.emplace_back();
  prims_.back().set(owner, index, start, end, t0, t1);
  corners_.insert(corners_.end(), start, start + 9);
  corners_.insert(corners_.end(), end, end + 9);
}

void MovingTriangleSet::build(const BvhBuildSettings &settings, int threadCount, ThreadManager *tm,
                              ProgressCallback *progress) {
  std::vector<BuildRef> refs;
  refs.reserve(prims_.size());
  for (size_t i = 0; i < prims_.size(); i++) {
    const float *c = &corners_[i * 18];
    const RayServerMovingTriangle &m = prims_[i];
    if (!finiteCorners(c, 18) || !(m.t0 < m.t1)) continue;
    StaticBox b = cornerBox(c);
    b.extend(cornerBox(c + 9));
    refs.push_back(BuildRef{b, uint32_t(i)});
  }
  buildBvh(std::move(refs), settings, nullptr, threadCount, tm, progress, bvh_);
  packed_.resize(bvh_.items.size());
  for (size_t i = 0; i < bvh_.items.size(); i++) {
    uint32_t t = bvh_.items[i];
    const float *c = &corners_[size_t(t) * 18];
    Packed &p = packed_[i];
    std::copy(c, c + 9, p.s);
    std::copy(c + 9, c + 18, p.e);
    p.t0 = prims_[t].t0;
    p.t1 = prims_[t].t1;
    p.id = prims_[t].id;
    p.tri = t;
  }
}

bool MovingTriangleSet::intersect(RayHit &ray, const TraversalRay &tr, const WatertightRay &wr) const {
  const float time = ray.time;
  return intersectStore(bvh_, packed_, const_cast<RayServerMovingTriangle *>(prims_.data()), ray, tr, wr,
                        [time](const Packed &p, double *buf) -> const double * {
                          // Half-open interval: a triangle exists for t0 <= time < t1.
                          if (!(p.t0 <= time && time < p.t1)) return nullptr;
                          movingCornersAt(p.s, p.e, p.t0, p.t1, time, buf);
                          return buf;
                        });
}

void MovingTriangleSet::clear() {
  std::vector<RayServerMovingTriangle>().swap(prims_);
  std::vector<float>().swap(corners_);
  std::vector<Packed>().swap(packed_);
  bvh_.clear();
}

uint64_t MovingTriangleSet::bytes() const {
  return prims_.capacity() * sizeof(RayServerMovingTriangle) + corners_.capacity() * sizeof(float) +
         packed_.capacity() * sizeof(Packed) + bvh_.bytes();
}

} // namespace LUtils
