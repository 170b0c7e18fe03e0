// The flatness measures of tessellation: how far a point lies from a chord,
// in pixels of the final image, for world-space points and for trim-curve
// points of the parameter plane.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {

class LumoFrameData;
class NurbsSurfaceData;
class NurbsSurfaceEvaluator;

// The deviation of c from the chord a–b; a result at or above the surface's
// flatness tolerance means "not flat". Called on the compile thread and, for
// the pixel measure, from render threads expanding cells.
class FlatnessEvaluator {
public:
  virtual float evaluate(const Vector &a, const Vector &b, const Vector &c) = 0;
  virtual ~FlatnessEvaluator() = default;
};

// World-space points; the deviation as seen from the camera of frameData
// (not owned), converted to pixels with the horizontal pixel density at the
// image centre. Only reads the frame data: safe on any thread.
class ProjectedPixelLengthEvaluator : public FlatnessEvaluator {
public:
  explicit ProjectedPixelLengthEvaluator(const LumoFrameData *frameData) : frameData(frameData) {}
  float evaluate(const Vector &a, const Vector &b, const Vector &c) override;

  const LumoFrameData *frameData;
};

// Homogeneous plane points (x·w, y·w, w) of trim curves: each is taken to
// the surface (u = y/w, v = x/w) with evaluator, and inner measures the
// surface points. Nothing is owned; W must not be zero. Uses evaluator, so
// one thread at a time.
class TrimsFlatnessEvaluator : public FlatnessEvaluator {
public:
  TrimsFlatnessEvaluator(const NurbsSurfaceData *surface, NurbsSurfaceEvaluator *evaluator, FlatnessEvaluator *inner)
      : surface(surface), evaluator(evaluator), inner(inner) {}
  float evaluate(const Vector &a, const Vector &b, const Vector &c) override;

  const NurbsSurfaceData *surface;
  NurbsSurfaceEvaluator *evaluator;
  FlatnessEvaluator *inner;
};

} // namespace LUtils
