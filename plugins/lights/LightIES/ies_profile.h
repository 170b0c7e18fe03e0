// IESProfile: a luminaire's photometric table read from an IES LM-63 text
// file (the 1986, 1991, 1995 and 2002 variants), the intensity it gives in a
// direction of the light's own frame and the luminous opening it describes.
// Loaded and cleared on one thread; intensity and shapePoint only read it and
// may run on every render thread at once. Angles are in degrees, candela
// values already carry the file's multiplier and ballast factor.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/math/math.h"
#include "utils/messages/error_code.h"

namespace LumoTextures {

using LUtils::Vector;

class IESProfile {
public:
  // How intensity reads between the table's angles.
  enum Mode { nearest = 0, bilinear = 1, curved = 2 };
  // Photometric types as the file numbers them.
  enum Type { typeC = 1, typeB = 2, typeA = 3 };
  enum Unit { feet = 1, meters = 2 };

  // Reads the file at path (clearing the profile first). Success is an
  // empty ErrorCode; a failure's record holds the one message for it and
  // leaves the profile empty. A file that ends inside its angle lists or its
  // candela table loads with the rest at 0, counted in `missing`. Never
  // changes the process locale; no count larger than what the file holds
  // (or a small table) is allocated.
  LUtils::ErrorCode load(const char *path);
  void clear();

  bool empty() const { return candela.empty(); }

  // max(0, table value in the local direction d) / π: d points away from
  // the light, −Z down its axis; d need not be a unit vector. 1 without a
  // table (not divided by π).
  float intensity(const Vector &d, Mode mode) const;

  // A point of the luminous opening for u, v in [0, 1), in the light's own
  // frame and in scene units (meters divided by metersScale).
  Vector shapePoint(float u, float v, float metersScale) const;

  int type = typeB;
  std::vector<float> hAngles, vAngles;
  // Horizontal index i, vertical index j at i · vAngles.size() + j.
  std::vector<float> candela;
  // Type C: fold y (0 to 180) or x and y (0 to 90). Types A and B: the
  // table covers horizontal angles 0 to 90 and negative ones read as positive.
  bool mirrorY = false;
  bool mirrorX = false;
  // Type C from 90 to 270: x folds to −|x|, into the measured half.
  bool backHalf = false;
  float totalLumens = 0.0f; // lamps × lumens per lamp; negative for absolute photometry
  int shape = 0;            // the luminous opening's class, 0 a point
  float width = 0.0f, length = 0.0f, height = 0.0f;
  int unit = meters;
  // What the file ended before: the numbers of each table read as 0.
  struct Missing {
    int vertical = 0, horizontal = 0, candela = 0;
    bool any() const { return vertical || horizontal || candela; }
  } missing;

  // The opening's class from the signs of the file's width, length, height.
  static int shapeClass(float w, float l, float h);

private:
  float value(size_t i, size_t j) const { return candela[i * vAngles.size() + j]; }
  float lookup(double h, double g, Mode mode) const;
  float interpolateCurved(size_t i, size_t j, float h, float g) const;
  struct Step {
    size_t index;
    float angle;
  };
  Step nextH(size_t i, int steps) const;
  Step previousH(size_t i) const;
  Step nextV(size_t j, int steps) const;
  double horizontalFraction(size_t i, double h) const;
  double verticalFraction(size_t j, double g) const;
  float curveH(size_t i, size_t j, float h) const;
  float curveV(size_t j, float g, const float y[4]) const;
};

// The quadratic segment through (x1, y1) and (x2, y2), shaped by the
// neighbours (x0, y0) and (x3, y3), at x in [x1, x2]; y1 for a gap of no width.
float iesCurveSegment(const float x[4], const float y[4], float at);

} // namespace LumoTextures
