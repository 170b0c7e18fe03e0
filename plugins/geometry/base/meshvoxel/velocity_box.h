// VelocityBox: an axis-aligned box that moves with a constant velocity over
// an interval of normalised frame time.
#pragma once

namespace LUtils {

// A point x at time t lies inside when t is in [tmin, tmax] and
// x - velocity * t is in [pmin, pmax]. Single precision throughout.
struct VelocityBox {
  float velocity[3];
  float pmin[3], pmax[3];
  float tmin, tmax;

  // Empty, moving with v.
  void reset(const float v[3]) {
    for (int k = 0; k < 3; k++) {
      velocity[k] = v[k];
      pmin[k] = 1e20f;
      pmax[k] = -1e20f;
    }
    tmin = 1e20f;
    tmax = -1e20f;
  }
  void addPoint(const float x[3], float t) {
    for (int k = 0; k < 3; k++) {
      float p = x[k] - velocity[k] * t;
      if (p < pmin[k]) pmin[k] = p;
      if (p > pmax[k]) pmax[k] = p;
    }
    if (t < tmin) tmin = t;
    if (t > tmax) tmax = t;
  }
  // The box moving with w that holds every point of b.
  static VelocityBox convert(const VelocityBox &b, const float w[3]) {
    VelocityBox r;
    r.tmin = b.tmin;
    r.tmax = b.tmax;
    for (int k = 0; k < 3; k++) {
      r.velocity[k] = w[k];
      float d = b.velocity[k] - w[k];
      float a = b.tmin * d, c = b.tmax * d;
      r.pmin[k] = b.pmin[k] + (a < c ? a : c);
      r.pmax[k] = b.pmax[k] + (a > c ? a : c);
    }
    return r;
  }
  // Union of boxes that move alike; the velocity stays.
  static void merge(VelocityBox &a, const VelocityBox &b) {
    for (int k = 0; k < 3; k++) {
      if (b.pmin[k] < a.pmin[k]) a.pmin[k] = b.pmin[k];
      if (b.pmax[k] > a.pmax[k]) a.pmax[k] = b.pmax[k];
    }
    if (b.tmin < a.tmin) a.tmin = b.tmin;
    if (b.tmax > a.tmax) a.tmax = b.tmax;
  }
  // Minimum and maximum on axis k, time being axis 3.
  float lo(int k) const { return k < 3 ? pmin[k] : tmin; }
  float hi(int k) const { return k < 3 ? pmax[k] : tmax; }
  void setLo(int k, float v) { (k < 3 ? pmin[k] : tmin) = v; }
  void setHi(int k, float v) { (k < 3 ? pmax[k] : tmax) = v; }
};

} // namespace LUtils
