// The measured BRDF of BRDFSampled: MeasuredBRDFBitmap reads reflectance
// tabulated over half-angle and difference-angle coordinates from an image,
// and HalfVectorLobe, a cos-power lobe about the half vector, maps light
// directions to the unit square the importance tables sample (and back).
// Directions are local unit vectors (z along the normal); probabilities are
// 2 pi times the density per solid angle of the light direction.
#pragma once

#include "utils/math/color.h"
#include "utils/math/vector.h"

namespace LUtils {

class BitmapBufferInterface;

// The layout of the image: dThetaSamples tiles of tileWidth pixels side by
// side (difference angle from tile to tile, half angle inside a tile), and
// tileHeight row groups of dPhiSamples rows (half-vector azimuth from group
// to group, difference azimuth inside a group). Set while nothing shades.
struct MeasuredBRDFBitmap {
  BitmapBufferInterface *bitmap = nullptr;
  int width = 0, height = 0;
  int tileWidth = 0, tileHeight = 0;
  int dThetaSamples = 0, dPhiSamples = 0;

  // The tabulated reflectance for light l and view v; black without an
  // image and at a half vector along the normal, whose azimuths are
  // undefined.
  Color lookup(const Vector &l, const Vector &v) const;
};

// View coordinates of a local direction: its cosine to the normal and its
// azimuth as a fraction of a turn in [0, 1).
struct ViewCoords {
  float c = 1.0f, phi = 0.0f;
};
// Lobe coordinates: u1 = cos(half angle)^(e + 1), u2 the half vector's
// azimuth about the view as a fraction of a turn.
struct LobeCoords {
  float u1 = 0.0f, u2 = 0.0f;
};

ViewCoords viewCoordsOf(const Vector &v);

struct HalfVectorLobe {
  const MeasuredBRDFBitmap *bitmap = nullptr;
  float exponent = 10.0f;

  // Fits the exponent to the image's slice at normal view: Newton steps on
  // the squared error from 20, shortened until they lower the error (a flat
  // slice keeps 20 rather than running off to lobes too narrow to sample);
  // an image black along that slice keeps 20.
  void fitExponent();
  // The coordinates of the pair (v, l) and the lobe's probability of l.
  float toLobeCoords(const Vector &v, const Vector &l, ViewCoords &view, LobeCoords &lobe) const;
  // The view rebuilt from its coordinates, the light it mirrors about the
  // lobe's half vector, and the lobe's probability of that light.
  float fromLobeCoords(const LobeCoords &lobe, const ViewCoords &view, Vector &v, Vector &l) const;
  // The image's value at the pair the coordinates stand for, divided by the
  // lobe's probability: the integrand of the unit square. valid is false
  // (and the colour black) when the pair lies below the horizon or has no
  // probability; a non-finite value is black.
  Color resampledValue(const LobeCoords &lobe, const ViewCoords &view, bool &valid) const;
  // The image's value at (v, l) as the resampled value times the lobe's
  // probability; black below the horizon.
  Color value(const Vector &v, const Vector &l) const;
};

} // namespace LUtils
