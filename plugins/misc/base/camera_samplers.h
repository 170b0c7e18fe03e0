// Camera samplers: complete core cameras (LumoCamera), one per camera type,
// each owning one camera model that it sets up from a render's sequence and
// frame data. The projection mapping makes one at its frame begin to map
// points to the image; as a scene camera a sampler sets itself up at every
// frame begin. Ray generation and point mapping run on every render thread
// at once and only read the set-up values.
#pragma once

#include "lumo/frame_data.h"
#include "lumo/render_interfaces.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/misc/base/camera_models.h"

namespace LumoMisc {

using LUtils::Color;
using LUtils::LumoCamera;
using LUtils::LumoContext;
using LUtils::LumoFrameData;
using LUtils::LumoRenderer;
using LUtils::LumoSequenceData;

class CameraSampler : public LumoCamera {
public:
  virtual ~CameraSampler() = default;
  CameraSampler(const CameraSampler &) = delete;
  CameraSampler &operator=(const CameraSampler &) = delete;

  // The valid distance range is [0, 1e18], narrowed to the clipping planes
  // when clipping is on; time and colour are not used.
  int getScreenRay(double x, double y, double time, float lensU, float lensV, CameraRay &ray, double &minDistance,
                   double &maxDistance, Vector *differentials, Color &colour) override;
  // Every sample of the packet (false when any had no ray), the ranges as
  // above and the three factors 1.
  int getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU, const float *lensV,
                    int differentials) override;
  void mapScreenPoint(const Vector &p, float *position) override { model->mapToScreen(p, position[0], position[1]); }
  void renderBegin(LumoRenderer *r) override;
  void renderEnd(LumoRenderer *r) override;
  // The inner camera first (the frame's field of view kept across it), then
  // the set-up from the renderer's own records.
  void frameBegin(LumoRenderer *r) override;
  void frameEnd(LumoRenderer *r) override;
  Color getColorMultiplier() override;
  // Reads the camera of the records into the model; null records leave it.
  virtual void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) = 0;

  const Camera &camera() const { return *model; }
  LumoCamera *innerCamera() const { return inner; }

protected:
  CameraSampler(LumoCamera *innerCamera, Camera *m) : inner(innerCamera), model(m) {}
  // The frame and clipping every set-up begins and ends with.
  void setFrame(const LumoFrameData &fdata);
  void setClipping(const LumoFrameData &fdata);
  // Moves a generated ray before it is clipped; nothing here.
  virtual void placeRay(CameraRay &) {}

private:
  void clipRange(const CameraRay &ray, double &minDistance, double &maxDistance) const;

  LumoCamera *inner;
  Camera *model;
};

// The image size and pixel aspect of a frame, never zero: a frame without a
// size is taken as one pixel, a missing aspect as square.
struct ImageShape {
  explicit ImageShape(const LumoFrameData &fdata);
  float width, height, aspect;
};

class PinholeCameraSampler : public CameraSampler {
public:
  explicit PinholeCameraSampler(LumoCamera *innerCamera) : CameraSampler(innerCamera, &pinhole) {}
  int canMapToScreen() override { return 1; }
  // The hit point's image position; 0 at a depth of 0 or less.
  int mapToScreen(LumoContext &rc, float *position, float &weight) override;
  void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) override;
  PinholeCamera pinhole;
};

class OrthoCameraSampler : public CameraSampler {
public:
  explicit OrthoCameraSampler(LumoCamera *innerCamera) : CameraSampler(innerCamera, &ortho) {}
  int mapToScreen(LumoContext &rc, float *position, float &weight) override;
  void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) override;
  OrthoCamera ortho;

protected:
  // With origins outside the scene asked for, back along the view by the
  // diagonal of the scene box grown to hold the camera.
  void placeRay(CameraRay &ray) override;

private:
  LumoRenderer *renderer = nullptr;
};

class SphericalCameraSampler : public CameraSampler {
public:
  explicit SphericalCameraSampler(LumoCamera *innerCamera) : CameraSampler(innerCamera, &sphere) {}
  void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) override;
  SphereCamera sphere;
};

class WarpedSphericalCameraSampler : public CameraSampler {
public:
  explicit WarpedSphericalCameraSampler(LumoCamera *innerCamera) : CameraSampler(innerCamera, &sphere) {}
  void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) override;
  WarpedSphereCamera sphere;
};

class CylindricalCameraSampler : public CameraSampler {
public:
  explicit CylindricalCameraSampler(LumoCamera *innerCamera, int pointMode = 1)
      : CameraSampler(innerCamera, &cylinder), mode(pointMode) {}
  void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) override;
  CylindricCamera cylinder;

private:
  int mode;
};

class CylindricalOrthoCameraSampler : public CylindricalCameraSampler {
public:
  explicit CylindricalOrthoCameraSampler(LumoCamera *innerCamera) : CylindricalCameraSampler(innerCamera, 0) {}
};

class BoxCameraSampler : public CameraSampler {
public:
  explicit BoxCameraSampler(LumoCamera *innerCamera) : CameraSampler(innerCamera, &box) {}
  void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) override;
  BoxCamera box;
};

class FishEyeCameraSampler : public CameraSampler {
public:
  explicit FishEyeCameraSampler(LumoCamera *innerCamera) : CameraSampler(innerCamera, &fishEye) {}
  void setupCamera(LumoRenderer *renderer, LumoSequenceData *sdata, LumoFrameData *fdata) override;
  FishEyeCamera fishEye;
};

// The sampler of a camera type (the camera settings' numbering): 1
// spherical, 2 cylindrical, 3 cylindrical ortho, 4 box, 5 fish-eye, 6 warped
// spherical, 7 ortho, 8 pinhole; orthographic non-zero gives ortho for any
// type. Type 0 and unknown types give a pinhole without the inner camera.
// Null when memory runs out; the caller deletes it.
CameraSampler *createCameraSampler(int cameraType, int orthographic, LumoCamera *inner);

} // namespace LumoMisc
