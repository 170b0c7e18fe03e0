// The draw callbacks a SmoothedTriangle draws its patch into: the expand
// callback that makes the leaf children, the static and moving box callbacks,
// and NormalFinder, the shading normal at a hit by central differences.
#pragma once

#include "plugins/geometry/base/ondemand/smoothed_triangle.h"

namespace LUtils {

// What every callback answers to the engine's displacement query: the
// patch's displacement (sign applied) at each point's draw coordinates.
template <class Patch> class PatchDisplacementCallback : public DrawCallback {
public:
  PatchDisplacementCallback(const Patch *patch, int threadIndex) : patch(patch), threadIndex(threadIndex) {}
  void getDisplacement(int count, const VertexPair *, const VertexPair *, const Vector *coords,
                       float *amounts) override {
    if (!patch->displacement) return;
    for (int i = 0; i < count; i++) amounts[i] = patch->displacementAt(threadIndex, coords[i]);
  }

  const Patch *patch;
  int threadIndex;

protected:
  ~PatchDisplacementCallback() = default;
};

// One pooled child per leaf, on the patch's child list.
template <class Child, class Box>
class ExpandTriCallback final : public PatchDisplacementCallback<SmoothedTriangle<Child, Box>> {
public:
  ExpandTriCallback(SmoothedTriangle<Child, Box> *patch, int threadIndex)
      : PatchDisplacementCallback<SmoothedTriangle<Child, Box>>(patch, threadIndex), target(patch) {}
  void drawTriangle(const VertexPair pos[3], const VertexPair *, const Vector *, uint32_t index) override;

  SmoothedTriangle<Child, Box> *target;
};

template <>
inline void ExpandTriCallback<StaticTriangle, StaticBox>::drawTriangle(const VertexPair pos[3], const VertexPair *,
                                                                       const Vector *, uint32_t index) {
  StaticTriangle *t = addChild(target->children, target, target->childIdOf(index));
  for (int k = 0; k < 3; k++) t->v[k] = pos[k].p[0];
}

template <>
inline void ExpandTriCallback<MovingTriangle, MovingBox>::drawTriangle(const VertexPair pos[3], const VertexPair *,
                                                                       const Vector *, uint32_t index) {
  MovingTriangle *t = addChild(target->children, target, target->childIdOf(index));
  const Vector start[3] = {pos[0].p[0], pos[1].p[0], pos[2].p[0]};
  const Vector end[3] = {pos[0].p[1], pos[1].p[1], pos[2].p[1]};
  t->init(start, end, target->t0, target->t1);
}

// Grows a StaticBox by every leaf corner.
template <class Patch> class StaticBBoxCallback final : public PatchDisplacementCallback<Patch> {
public:
  StaticBBoxCallback(StaticBox &box, int threadIndex, const Patch *patch)
      : PatchDisplacementCallback<Patch>(patch, threadIndex), box(box) {}
  void drawTriangle(const VertexPair pos[3], const VertexPair *, const Vector *, uint32_t) override {
    for (int k = 0; k < 3; k++) box.extend(pos[k].p[0]);
  }
  StaticBox &box;
};

// Grows a MovingBox by every leaf corner's position at time 0 and velocity,
// as MovingTriangle::init places them; the caller sets the box's interval.
template <class Patch> class MovingBBoxCallback final : public PatchDisplacementCallback<Patch> {
public:
  MovingBBoxCallback(MovingBox &box, int threadIndex, const Patch *patch)
      : PatchDisplacementCallback<Patch>(patch, threadIndex), box(box) {}
  void drawTriangle(const VertexPair pos[3], const VertexPair *, const Vector *, uint32_t) override {
    const float t0 = this->patch->t0, t1 = this->patch->t1;
    for (int k = 0; k < 3; k++) {
      const Vector vel = (pos[k].p[1] - pos[k].p[0]) / (t1 - t0);
      box.box0.extend(pos[k].p[0] - vel * t0);
      box.box1.extend(vel);
    }
  }
  MovingBox &box;
};

// The shading normal at weights w of one leaf: the patch is drawn for that
// leaf with no displacement, so drawTriangle receives the smooth leaf; the
// displaced surface's tangents come from central differences of the
// displacement at a step of 1% of the patch along the leaf's two edges.
template <class Patch> class NormalFinder final : public DrawCallback {
public:
  NormalFinder(const Patch *patch, float w0, float w1, float w2, uint32_t leaf, int threadIndex)
      : patch(patch), w{w0, w1, w2}, leaf(leaf), threadIndex(threadIndex) {}

  void getDisplacement(int count, const VertexPair *, const VertexPair *, const Vector *, float *amounts) override {
    for (int i = 0; i < count; i++) amounts[i] = 0.0f;
  }

  void drawTriangle(const VertexPair pos[3], const VertexPair nrm[3], const Vector coords[3], uint32_t) override {
    const float S = float(1 << patch->maxLevel);
    const Vector Nh = nrm[0].p[0] * w[0] + nrm[1].p[0] * w[1] + nrm[2].p[0] * w[2];
    const float cu = w[0] * coords[0].y + w[1] * coords[1].y + w[2] * coords[2].y;
    const float cv = w[0] * coords[0].z + w[1] * coords[1].z + w[2] * coords[2].z;
    Vector d[2];
    float du[2], dv[2];
    for (int i = 0; i < 2; i++) {
      const Vector E = (pos[i + 1].p[0] - pos[0].p[0]) * S;
      const float len = E.length();
      const float dot = float(double(E.x) * Nh.x + double(E.y) * Nh.y + double(E.z) * Nh.z);
      Vector T = E - Nh * dot;
      const float tl = T.length();
      if (tl > 0.0f) T = T * (len / tl);
      d[i] = T * 0.01f;
      du[i] = 0.01f * S * (coords[i + 1].y - coords[0].y);
      dv[i] = 0.01f * S * (coords[i + 1].z - coords[0].z);
    }
    Vector G[2];
    for (int i = 0; i < 2; i++) {
      float delta = 0.0f;
      if (patch->displacement) {
        delta = patch->displacementAt(threadIndex, Vector(0.0f, cu + du[i], cv + dv[i])) -
                patch->displacementAt(threadIndex, Vector(0.0f, cu - du[i], cv - dv[i]));
      }
      G[i] = Nh * delta + d[i] * 2.0f;
    }
    normal = Vector(float(double(G[0].y) * G[1].z - double(G[0].z) * G[1].y),
                    float(double(G[0].z) * G[1].x - double(G[0].x) * G[1].z),
                    float(double(G[0].x) * G[1].y - double(G[0].y) * G[1].x));
  }

  Vector normal = Vector(0.0f, 0.0f, 0.0f);
  const Patch *patch;
  float w[3];
  uint32_t leaf;
  int threadIndex;
};

} // namespace LUtils
