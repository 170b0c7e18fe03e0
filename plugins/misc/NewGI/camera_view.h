// CameraView: the camera of a GI frame as the path sampler needs it: the ray
// through an image position with its image-plane derivatives, and the image
// position of a world point. The sequence's camera when it has one, else the
// frame's pinhole with its horizontal field of view.
#pragma once

#include "lumo/frame_data.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"

namespace LumoNewGI {

using LUtils::Vector;

class CameraView {
public:
  void setup(LUtils::LumoSequenceData *sd, LUtils::LumoFrameData *fd);

  // The ray through image position (x, y) (pixels, y downwards); false where
  // the camera has none. derivs: the direction per pixel step in x and in y.
  bool ray(double x, double y, Vector &origin, Vector &direction, Vector *derivs) const;
  // The image position of p; (0, 0) where it has none.
  void mapScreenPoint(const Vector &p, float *position) const;

  Vector position{0.0f, 0.0f, 0.0f};
  Vector view{0.0f, 0.0f, -1.0f};

private:
  LUtils::LumoCamera *camera = nullptr;
  LUtils::Transform camToWorld = LUtils::Transform(1);
  LUtils::Transform worldToCam = LUtils::Transform(1);
  float width = 0.0f, height = 0.0f;
  float scale = 0.0f; // image-plane units per pixel at distance 1
};

} // namespace LumoNewGI
