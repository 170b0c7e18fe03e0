// FakeRenderer: a renderer that is only its sequence and frame data, which is
// all that plug-ins under test ask a renderer for outside a render; and
// RaylessCamera, a camera that gives no rays.
#pragma once

#include "lumo/frame_data.h"
#include "lumo/render_interfaces.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"

namespace LumoTest {

class FakeRenderer : public LUtils::LumoRenderer {
public:
  explicit FakeRenderer(int threads = 0) { sd.threadCount = threads; }
  LUtils::LumoSequenceData *getSequenceData() override { return &sd; }
  LUtils::LumoFrameData *getFrameData() override { return &fd; }
  LUtils::LumoSequenceData sd;
  LUtils::LumoFrameData fd;
};

// Gives no ray anywhere; reports `multiplier` as its colour multiplier.
class RaylessCamera : public LUtils::LumoCamera {
public:
  int getScreenRay(double, double, double, float, float, LUtils::CameraRay &, double &, double &, LUtils::Vector *,
                   LUtils::Color &) override {
    return 0;
  }
  int getScreenRays(LUtils::CameraRayPacket &, const double *, const double *, const float *, const float *,
                    int) override {
    return 0;
  }
  LUtils::Color getColorMultiplier() override { return multiplier; }
  LUtils::Color multiplier{1.0f};
};

} // namespace LumoTest
