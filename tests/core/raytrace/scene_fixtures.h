// Test geometry for the ray server: an analytic sphere, an infinite plane, an
// expanding primitive over leaf triangles, random scenes and a brute-force
// double-precision reference that knows nothing of the trees.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/src/raytrace/core_ray_server.h"
#include "lumo/geometry/dynamic_primitive.h"
#include "tests/support/two_lanes.h"
#include "tests/support/uniform_float.h"

namespace raytrace_test {

using LUtils::DynamicRaycaster;
using LUtils::GenericPrimitive;
using LUtils::GeometryGenerator;
using LUtils::RayHit;
using LUtils::StaticBox;
using LUtils::Vector;

struct Vec3d {
  double x, y, z;
};
inline Vec3d sub(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3d toD(const Vector &v) { return {v.x, v.y, v.z}; }
template <class Real> inline Vec3d cornerD(const Real *c, int k) { return {c[3 * k], c[3 * k + 1], c[3 * k + 2]}; }

// Moeller-Trumbore in double; u, v are the weights of corners 1 and 2.
template <class Real> inline bool mollerTrumbore(Vec3d o, Vec3d d, const Real *c, double &t, double &u, double &v) {
  Vec3d p0 = cornerD(c, 0), e1 = sub(cornerD(c, 1), p0), e2 = sub(cornerD(c, 2), p0);
  Vec3d p = cross(d, e2);
  double det = dot(e1, p);
  if (det == 0.0) return false;
  Vec3d s = sub(o, p0);
  double sp = dot(s, p);
  // Most faces miss by the first weight. They are turned away before the
  // division, without a branch the processor would guess wrong half the time,
  // and with a margin, so that nothing the quotient's test keeps is dropped.
  if (int(sp * det < 0) | int(std::fabs(sp) > std::fabs(det) * (1 + 1e-9))) return false;
  double inv = 1.0 / det;
  u = sp * inv;
  if (u < 0.0 || u > 1.0) return false;
  Vec3d q = cross(s, e1);
  v = dot(d, q) * inv;
  if (v < 0.0 || u + v > 1.0) return false;
  t = dot(e2, q) * inv;
  return true;
}

// mollerTrumbore on two faces at once, corner coordinate k of both in c[k]:
// the same arithmetic in the same order, so a lane is set exactly where
// mollerTrumbore accepts the face (its t, u and v then come from there).
using LumoTest::Double2;
using LumoTest::Mask2;
inline Mask2 mollerTrumbore2(Vec3d o, Vec3d d, const Double2 *c) {
  const Mask2 magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  const Double2 e1x = c[3] - c[0], e1y = c[4] - c[1], e1z = c[5] - c[2];
  const Double2 e2x = c[6] - c[0], e2y = c[7] - c[1], e2z = c[8] - c[2];
  const Double2 px = d.y * e2z - d.z * e2y, py = d.z * e2x - d.x * e2z, pz = d.x * e2y - d.y * e2x;
  const Double2 det = e1x * px + e1y * py + e1z * pz;
  const Double2 sx = o.x - c[0], sy = o.y - c[1], sz = o.z - c[2];
  const Double2 sp = sx * px + sy * py + sz * pz;
  const Mask2 turned = (sp * det < 0) | (Double2(Mask2(sp) & magnitude) > Double2(Mask2(det) & magnitude) * (1 + 1e-9));
  const Double2 inv = 1.0 / det;
  const Double2 u = sp * inv;
  const Double2 qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
  const Double2 v = (d.x * qx + d.y * qy + d.z * qz) * inv;
  return (det != 0.0) & ~turned & ~((u < 0.0) | (u > 1.0)) & ~((v < 0.0) | (u + v > 1.0));
}

inline bool sphereHit(Vec3d o, Vec3d d, Vec3d c, double r, double tmin, double tmax, double &t) {
  Vec3d oc = sub(o, c);
  double a = dot(d, d), b = dot(oc, d), cc = dot(oc, oc) - r * r;
  double disc = b * b - a * cc;
  if (disc < 0) return false;
  double s = std::sqrt(disc);
  for (double root : {(-b - s) / a, (-b + s) / a})
    if (root > tmin && root < tmax) {
      t = root;
      return true;
    }
  return false;
}

// An analytic sphere as a bounded, non-dynamic primitive.
class SpherePrimitive final : public LUtils::StaticPrimitive {
public:
  Vec3d center;
  double radius;
  SpherePrimitive(Vec3d c, double r) : center(c), radius(r) {}
  int intersect(RayHit &ray) override {
    if (id == ray.skipID) return 0;
    double tmin, tmax, t;
    LUtils::rayRange(ray, tmin, tmax);
    if (!sphereHit(toD(ray.origin), toD(ray.direction), center, radius, tmin, tmax, t)) return 0;
    ray.hitDist = t;
    ray.hitPrim = this;
    ray.hitID = id;
    ray.w0 = 1.0f;
    ray.w1 = ray.w2 = 0.0f;
    return 1;
  }
  void getBBox(StaticBox &b) override {
    float r = float(radius) * 1.0001f;
    b.min.set(float(center.x) - r, float(center.y) - r, float(center.z) - r);
    b.max.set(float(center.x) + r, float(center.y) + r, float(center.z) + r);
  }
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override {
    getBBox(left);
    getBBox(right);
    left.max[dim] = value;
    right.min[dim] = value;
  }
};

// The plane through `point` with normal `normal`, tested for every ray.
class PlanePrimitive final : public LUtils::InfinitePrimitive {
public:
  Vec3d point, normal;
  PlanePrimitive(Vec3d p, Vec3d n) : point(p), normal(n) {}
  int intersect(RayHit &ray) override {
    if (id == ray.skipID) return 0;
    double tmin, tmax;
    LUtils::rayRange(ray, tmin, tmax);
    double dn = dot(toD(ray.direction), normal);
    if (dn == 0.0) return 0;
    double t = dot(sub(point, toD(ray.origin)), normal) / dn;
    if (!(t > tmin && t < tmax)) return 0;
    ray.hitDist = t;
    ray.hitPrim = this;
    ray.hitID = id;
    return 1;
  }
};

// A triangle child of an expanding primitive, with a Moeller-Trumbore test.
class LeafTriangle final : public LUtils::StaticPrimitive {
public:
  float c[9];
  int intersect(RayHit &ray) override {
    if (id == ray.skipID) return 0;
    double tmin, tmax, t, u, v;
    LUtils::rayRange(ray, tmin, tmax);
    if (!mollerTrumbore(toD(ray.origin), toD(ray.direction), c, t, u, v) || !(t > tmin && t < tmax)) return 0;
    ray.hitDist = t;
    ray.w0 = float(1.0 - u - v);
    ray.w1 = float(u);
    ray.w2 = float(v);
    ray.hitPrim = this;
    ray.hitID = id;
    return 1;
  }
  void getBBox(StaticBox &b) override {
    b.makeEmpty();
    for (int k = 0; k < 3; k++) b.extend(Vector(c[3 * k], c[3 * k + 1], c[3 * k + 2]));
  }
  int canSplitBBox() override { return 1; }
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override {
    StaticBox all;
    getBBox(all);
    LUtils::splitTriangleBox(c, all, dim, value, left, right);
  }
};

// A dynamic primitive whose expansion registers either leaf triangles or
// further expanding primitives. Ids are reserved once and kept across
// collapses, so every expansion produces the same children.
class ExpandingPrimitive : public LUtils::StaticPrimitive {
public:
  // Tests derive from it and own their primitives through it.
  virtual ~ExpandingPrimitive() = default;
  std::vector<LeafTriangle> leaves;
  std::vector<ExpandingPrimitive> subs;
  unsigned reportBytes = 0;   // what expand reports; 0: the children's size
  unsigned collapseBytes = 0; // what collapse reports (may under-report)
  int firstId = -1;
  int expandCount = 0;
  int registered = 0;

  int isDynamic() override { return 1; }
  void getBBox(StaticBox &b) override {
    b.makeEmpty();
    for (auto &l : leaves) {
      StaticBox lb;
      l.getBBox(lb);
      b.extend(lb);
    }
    for (auto &s : subs) {
      StaticBox sb;
      s.getBBox(sb);
      b.extend(sb);
    }
  }
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override {
    getBBox(left);
    getBBox(right);
    left.max[dim] = value;
    right.min[dim] = value;
  }
  unsigned expand(DynamicRaycaster *rc, int thread) override {
    int n = int(leaves.size() + subs.size());
    if (firstId < 0) firstId = rc->takeIndices(n);
    int k = 0;
    for (auto &l : leaves) rc->addPrimitive(thread, &l, this, firstId + k++);
    for (auto &s : subs) rc->addPrimitive(thread, &s, this, firstId + k++);
    expandCount++;
    registered = n;
    unsigned bytes = unsigned(leaves.size() * sizeof(LeafTriangle) + subs.size() * sizeof(ExpandingPrimitive));
    return reportBytes ? reportBytes : bytes;
  }
  unsigned collapse(DynamicRaycaster *rc, int thread) override {
    for (auto &l : leaves) rc->removePrimitive(thread, &l);
    for (auto &s : subs) rc->removePrimitive(thread, &s);
    registered = 0;
    return collapseBytes;
  }
};

inline float urand(std::mt19937 &g, float lo, float hi) { return LumoTest::uniformFloat(g, lo, hi); }

struct Tri {
  float c[9];
};

inline Tri randomTriangle(std::mt19937 &g, float extent, float size) {
  Tri t;
  float cx = urand(g, -extent, extent), cy = urand(g, -extent, extent), cz = urand(g, -extent, extent);
  for (int k = 0; k < 3; k++) {
    t.c[3 * k] = cx + urand(g, -size, size);
    t.c[3 * k + 1] = cy + urand(g, -size, size);
    t.c[3 * k + 2] = cz + urand(g, -size, size);
  }
  return t;
}

// What the scene holds, for the brute force: every intersectable thing with
// its id, in world space.
struct Reference {
  std::vector<std::pair<Tri, int>> triangles;
  struct Moving {
    float s[9], e[9];
    float t0, t1;
    int id;
  };
  std::vector<Moving> moving;
  std::vector<std::pair<const SpherePrimitive *, int>> spheres;
  std::vector<std::pair<const PlanePrimitive *, int>> planes;

  struct Hit {
    bool hit = false;
    double t = 0;
    int id = -1;
    double w[3] = {0, 0, 0};
    bool hasWeights = false;
    double second = INFINITY; // nearest distance of another candidate
    double minWeight = 1;
  };

  // The faces in double, two faces a pair (corner coordinate k of both in
  // lane k), for mollerTrumbore2; trace makes them again whenever faces were
  // added. A lane past the last face is never read.
  struct StaticPair {
    Double2 c[9];
  };
  struct MovingPair {
    Double2 start[9], change[9]; // s and e - s
    Double2 t0, span;            // t0 and t1 - t0
  };
  struct Packed {
    size_t faces = 0, movingFaces = 0;
    std::vector<StaticPair> faced;
    std::vector<MovingPair> moved;
  };
  mutable Packed packed;

  void pack() const {
    Packed &pk = packed;
    pk.faces = triangles.size();
    pk.faced.assign((pk.faces + 1) / 2, StaticPair{});
    for (size_t i = 0; i < pk.faces; i++)
      for (int k = 0; k < 9; k++) pk.faced[i / 2].c[k][i % 2] = triangles[i].first.c[k];
    pk.movingFaces = moving.size();
    pk.moved.assign((pk.movingFaces + 1) / 2, MovingPair{});
    for (size_t i = 0; i < pk.movingFaces; i++) {
      const Moving &m = moving[i];
      MovingPair &p = pk.moved[i / 2];
      for (int k = 0; k < 9; k++) {
        p.start[k][i % 2] = m.s[k];
        p.change[k][i % 2] = double(m.e[k]) - m.s[k];
      }
      p.t0[i % 2] = m.t0;
      p.span[i % 2] = double(m.t1) - m.t0;
    }
  }

  Hit trace(const RayHit &r) const {
    if (packed.faces != triangles.size() || packed.movingFaces != moving.size()) pack();
    const Packed &pk = packed;
    Hit h;
    Vec3d o = toD(r.origin), d = toD(r.direction);
    double tmin = r.minDist, tmax = r.maxDist;
    auto consider = [&](double t, int id, const double *w) {
      if (!(t > tmin && t < tmax) || id == r.skipID) return;
      if (!h.hit || t < h.t) {
        if (h.hit) h.second = std::min(h.second, h.t);
        h.hit = true;
        h.t = t;
        h.id = id;
        h.hasWeights = w != nullptr;
        if (w) {
          for (int k = 0; k < 3; k++) h.w[k] = w[k];
          h.minWeight = std::min({w[0], w[1], w[2]});
        } else {
          h.minWeight = 1;
        }
      } else {
        h.second = std::min(h.second, t);
      }
    };
    for (size_t pair = 0; pair < pk.faced.size(); pair++) {
      const Mask2 accepted = mollerTrumbore2(o, d, pk.faced[pair].c);
      if (!(accepted[0] | accepted[1])) continue;
      for (size_t i = 2 * pair; i < std::min(2 * pair + 2, triangles.size()); i++) {
        double t, u, v;
        if (accepted[i % 2] && mollerTrumbore(o, d, triangles[i].first.c, t, u, v)) {
          double w[3] = {1 - u - v, u, v};
          consider(t, triangles[i].second, w);
        }
      }
    }
    const double time = r.time;
    for (const MovingPair &p : pk.moved) {
      const Double2 f = (time - p.t0) / p.span;
      Double2 c[9];
      for (int k = 0; k < 9; k++) c[k] = p.start[k] + p.change[k] * f;
      const Mask2 accepted = mollerTrumbore2(o, d, c);
      if (!(accepted[0] | accepted[1])) continue;
      const size_t pair = size_t(&p - pk.moved.data());
      for (size_t i = 2 * pair; i < std::min(2 * pair + 2, moving.size()); i++) {
        const Moving &m = moving[i];
        if (!accepted[i % 2] || !(m.t0 <= r.time && r.time < m.t1)) continue;
        double ci[9];
        for (int k = 0; k < 9; k++) ci[k] = c[k][i % 2];
        double t, u, v;
        if (mollerTrumbore(o, d, ci, t, u, v)) {
          double w[3] = {1 - u - v, u, v};
          consider(t, m.id, w);
        }
      }
    }
    for (auto &s : spheres) {
      double t;
      if (sphereHit(o, d, s.first->center, s.first->radius, tmin, tmax, t)) consider(t, s.second, nullptr);
    }
    for (auto &p : planes) {
      double dn = dot(d, p.first->normal);
      if (dn != 0.0) consider(dot(sub(p.first->point, o), p.first->normal) / dn, p.second, nullptr);
    }
    return h;
  }
};

} // namespace raytrace_test
