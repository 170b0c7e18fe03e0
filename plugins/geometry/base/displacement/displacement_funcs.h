// The displacement interfaces through which on-demand displaced primitives
// evaluate a displaced-mesh instance at points of its undisplaced mesh.
#pragma once

#include "utils/math/math.h"

namespace LUtils {

// Every getDisplacement answers (0, 0, d): d is the distance along the
// surface normal, in object units. Called from any number of render threads
// at once, each with its own thread index, between the instance's compile
// and clear. Faces are given with u, v the weights of corners 1 and 2. The
// instance answers through these parts; nobody deletes it through them.
class StaticDisplacementFunc {
public:
  virtual Vector getDisplacement(int threadIndex, int face, float u, float v, void *unused) = 0;
  // The interpolated normal at the point, placed by the first sample's normal
  // matrix, not normalised.
  virtual Vector getNormal(int unused, int face, float u, float v) = 0;
  // Geometry displaced below this level is dropped; below -1e10 there is none.
  virtual float getWaterLevel(int unused) = 0;
  // Segments wanted along the world-space edge a-b: a whole number >= 1.
  virtual float getEdgeSubdivs(const Vector &a, const Vector &b) = 0;
  virtual int checkAbort() = 0;
  virtual void beginProgress(const char *text) = 0;
  virtual void endProgress() = 0;
  virtual int needsPresampling() = 0;
  virtual Vector getMinBound() = 0;
  virtual Vector getMaxBound() = 0;
  virtual int reservedTrue() = 0;

protected:
  ~StaticDisplacementFunc() = default;
};

// time: a fraction of the frame's motion interval, 0 at the first transform
// sample and 1 at the last; times outside [0, 1] extrapolate.
class MovingDisplacementFunc {
public:
  virtual Vector getDisplacement(int threadIndex, int face, float u, float v, void *unused, float time) = 0;
  virtual Vector getNormal(int unused, int face, float u, float v, float time) = 0;
  virtual float getWaterLevel(int unused) = 0;

protected:
  ~MovingDisplacementFunc() = default;
};

// The displacement at a point of a face given by its barycentric weights.
class StaticSmoothedDisplacementFunc {
public:
  virtual Vector getDisplacement(int threadIndex, int face, const Vector *weights, void *unused) = 0;

protected:
  ~StaticSmoothedDisplacementFunc() = default;
};

} // namespace LUtils
