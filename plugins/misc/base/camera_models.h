// Camera models: the geometry of a camera that maps image positions (pixels,
// y downwards) with a lens sample to world rays, and for the pinhole and
// orthographic models world points back to image positions. A sampler
// (camera_samplers.h) sets a model up from a render's records; afterwards
// the model is only read, from any number of threads.
#pragma once

#include "lumo/render_interfaces.h"
#include "utils/math/math.h"

namespace LumoMisc {

using LUtils::CameraRay;
using LUtils::CameraRayPacket;
using LUtils::Vector;

class Camera {
public:
  virtual ~Camera() = default;
  // False where the position has no ray (the ray is then undefined). With
  // differentials, four vectors: the origin per pixel step in x, in y, the
  // unit direction per step in x, in y.
  virtual bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray,
                            Vector *differentials) const = 0;
  // Every sample of the packet through getScreenRay, even after one without
  // a ray; true when all had one (an empty packet too). Sets the marker.
  bool getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                     const float *lensV, bool differentials) const;
  // The image position of a world point; (0, 0) for models without one.
  virtual void mapToScreen(const Vector &, float &x, float &y) const { x = y = 0.0f; }
  // A view along target - position; a view parallel to up keeps a right
  // axis perpendicular to the view all the same.
  virtual void setLookAt(const Vector &position, const Vector &target, const Vector &up);
  virtual void setFrame(const Vector &position, const Vector &view, const Vector &up, const Vector &right);
  void setClipping(bool on, float nearDistance, float farDistance);
  float getDepth(const Vector &p) const { return LUtils::dotf(p - position, view); }
  virtual Vector projectPoint(const Vector &p) const { return p; }

  Vector position{0.0f, 0.0f, 0.0f};
  Vector right{1.0f, 0.0f, 0.0f};
  Vector up{0.0f, 1.0f, 0.0f};
  Vector view{0.0f, 0.0f, -1.0f};
  float width = 640.0f;
  float height = 480.0f;
  bool clipping = false;
  float nearClip = 0.0f;
  float farClip = 1e18f;
};

class PinholeCamera : public Camera {
public:
  bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const override;
  void mapToScreen(const Vector &p, float &x, float &y) const override;
  // (image x, image y, 1 / depth), without a depth test.
  Vector projectPoint(const Vector &p) const override;
  // The image position of p and whether it lies in front of the camera.
  bool imagePosition(const Vector &p, float &x, float &y) const;

  float fov = 0.7853982f;
  float hscale = 0.01f, vscale = -0.01f;
  float imageWidth = 640.0f, imageHeight = 480.0f;
  float aperture = 0.0f;
  float focalDistance = 1.0f;
  float centreBias = 1.0f;
  int bladesOn = 0;
  int bladeCount = 5;
  float bladeRotation = 0.0f;
  float anisotropy = 0.0f;
};

class OrthoCamera : public Camera {
public:
  bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const override;
  void mapToScreen(const Vector &p, float &x, float &y) const override;

  float viewWidth = 1.0f, viewHeight = 1.0f;
  float invWidth = 1.0f / 640.0f, invHeight = 1.0f / 480.0f;
};

class SphereCamera : public Camera {
public:
  bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const override;

  float hscale = 1.0f / 640.0f, vscale = 1.0f / 480.0f;

protected:
  // The wrapped vertical coordinate b in [-1, 1] and the azimuth.
  void angles(double x, double y, float &phi, float &b) const;
};

// The sphere with the vertical coordinate taken as the sine of the elevation.
class WarpedSphereCamera : public SphereCamera {
public:
  bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const override;
};

class CylindricCamera : public Camera {
public:
  bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const override;

  float horizontalAngle = 3.1415927f;
  float vscale = 1.0f;
  float viewHeight = 100.0f;
  int pointMode = 1; // 1: rays from one point; 0: parallel in height
  float invWidth = 1.0f / 640.0f, invHeight = 1.0f / 480.0f;
};

// Six faces of a cube laid out as a cross three cells wide and four high.
class BoxCamera : public Camera {
public:
  bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const override;

  float cellsX = 3.0f / 640.0f, cellsY = 4.0f / 480.0f;
  float margin = 0.0f;
};

// A viewer at the local origin looking along local +y at a mirror ball of
// radius 1 centred at (0, D, 0); the stored view and right axes are reversed.
class FishEyeCamera : public Camera {
public:
  bool getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const override;
  void setLookAt(const Vector &position, const Vector &target, const Vector &up) override;
  void setFrame(const Vector &position, const Vector &view, const Vector &up, const Vector &right) override;

  float hscale = 1.0f / 640.0f, vscale = 1.0f / 640.0f;
  float centreX = 320.0f, centreY = 240.0f;
  float curve = 1.0f;
  Vector sphereCentre{0.0f, 2.0f, 0.0f};
  float aperture = 0.0f;
  float lensFactor = 1.0f;
};

// The derivative of d / |d| along the derivative dd of d.
Vector unitDerivative(const Vector &d, const Vector &dd);

} // namespace LumoMisc
