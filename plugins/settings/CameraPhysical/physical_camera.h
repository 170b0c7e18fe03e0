// PhysicalCamera: a thin-lens camera described in photographic terms (film
// gate, focal length, f-number, focus distance, lens shift, distortion), with
// a round or bladed aperture, cos^4 vignetting, a still, movie or video
// shutter and an exposure and white-balance colour multiplier.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumo/render_interfaces.h"
#include "utils/containers/table.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoSequenceData;

// The camera's parameters as one record, in parameter order (int for int and
// bool parameters). Lengths in millimetres, except the two distances, which
// are scene units; angles in degrees.
struct CameraPhysicalParams {
  int on;
  int type;
  float film_width;
  float focal_length;
  float zoom_factor;
  float distortion;
  float f_number;
  float lens_shift;
  float shutter_speed;
  float shutter_angle;
  float shutter_offset;
  float latency;
  float ISO;
  int specify_focus;
  float focus_distance;
  int targeted;
  float target_distance;
  float dof_display_threshold;
  int exposure;
  Color white_balance;
  int vignetting;
  int blades_enable;
  int blades_num;
  float blades_rotation;
  float center_bias;
  float anisotropy;
  int use_dof;
  int use_moblur;
  int subdivs;
};
// One record of fixed-width fields, 32-bit ints and floats and the
// three-float colour, in parameter order.
static_assert(sizeof(int) == 4 && sizeof(Color) == 12, "fixed-width camera fields");
static_assert(offsetof(CameraPhysicalParams, white_balance) == 19 * 4 &&
                  offsetof(CameraPhysicalParams, subdivs) == 28 * 4 + 8 && sizeof(CameraPhysicalParams) == 29 * 4 + 8,
              "camera parameters in parameter order");

// Shutter types of the `type` parameter; any other value is a still camera.
enum PhysicalShutterType { shutterStill = 0, shutterMovie = 1, shutterVideo = 2 };

// What rays are made from at one time of the frame. Lengths in scene units,
// the shutter in frames.
struct CameraState {
  float filmWidth;
  float apertureDiameter;
  float imageDistance;
  float focalLength;
  float focusDistance;
  float zoom;
  float distortion;
  float displayThreshold;
  Color colorMultiplier;
  int vignetting;
  float shutterLength;
  float shutterOffset;
  float lensShift;
  int bladeCount;
  float bladeRotation;
  float centerBias;
  float anisotropy;
};

// The ray operations run on every render thread at once and only read the
// states, the parameters and the frame data, which the set-up hooks (sequence
// thread) write before rays are traced. The parameters belong to the
// plug-in.
class PhysicalCamera : public LumoCamera {
public:
  PhysicalCamera() = default;
  PhysicalCamera(const PhysicalCamera &) = delete;
  PhysicalCamera &operator=(const PhysicalCamera &) = delete;
  ~PhysicalCamera() = default;

  // Points at the plug-in's parameters and ends any rendering state.
  void setParams(const CameraPhysicalParams *p);

  int getScreenRay(double x, double y, double time, float lensU, float lensV, CameraRay &ray, double &minDistance,
                   double &maxDistance, Vector *differentials, Color &colour) override;
  int getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU, const float *lensV,
                    int differentials) override;
  int canMapToScreen() override { return 1; }
  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *) override { rendering = 0; }
  void frameBegin(LumoRenderer *renderer) override;
  Color getColorMultiplier() override { return interpolateState(0.0).colorMultiplier; }

  // The state of the cached parameters for the sequence (its units and
  // frame rate; none: millimetres and 30 frames per second).
  CameraState computeState(LumoSequenceData *sdata) const;
  // The angle between the rays through the left and right film edges,
  // at most 0.99 pi; keeps that state as the current one.
  float computeFov(LumoSequenceData *sdata);
  // The states of the frame blended at time t in [0, 1].
  CameraState interpolateState(double t) const;
  // A camera-space ray (looking along -z) through film position (x, y) in
  // [-0.5, 0.5]^2 and lens sample (u, v); colour (when given) takes the
  // vignetting. False when the focus plane has no point there.
  bool lensRay(double x, double y, float u, float v, const CameraState &s, Color *colour, CameraRay &ray) const;
  // The world ray through image position (px, py) in pixels, unit direction.
  bool screenRay(double px, double py, float u, float v, double time, Color *colour, CameraRay &ray) const;

  int stateCount() const { return states.count(); }
  bool isRendering() const { return rendering != 0; }
  const CameraState &current() const { return currentState; }

private:
  CameraState currentState{};
  Table<CameraState> states{100};
  LumoRenderer *renderer = nullptr;
  const CameraPhysicalParams *params = nullptr;
  uint8_t rendering = 0;
};

} // namespace LUtils
