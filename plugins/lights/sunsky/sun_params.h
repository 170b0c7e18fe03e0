// SunParams: the sun as the sun light and the sky texture both describe it,
// 21 words exchanged between the two as they stand.
#pragma once

#include <cstdint>

#include "utils/math/math.h"

namespace LumoTextures {

struct SunParams {
  LUtils::Vector sunDirection; // unit, from the ground towards the sun
  LUtils::Vector upDirection;  // unit, the zenith
  float turbidity;
  float sizeMultiplier;      // of the sun's true radius
  float intensityMultiplier; // of every sun and sky colour
  float ozone;               // cm
  float waterVapour;         // precipitable water
  float shadowBias;
  int32_t shadowSubdivs;
  int32_t invisible; // non-zero: rays do not see the disc
  float photonEmitDistance;
  float photonRadius;
  LUtils::Vector position; // centre of the photon-emission disc
  int32_t reserved0;
  int32_t reserved1;

  SunParams() { setDefaults(); }
  void setDefaults() {
    // The defaults of turbidity to shadowBias, in their order.
    static constexpr float defaults[6] = {3.0f, 1.0f, 1.0f, 0.35f, 2.0f, 0.0f};
    sunDirection = LUtils::Vector(0.5773503f, 0.5773503f, 0.5773503f);
    upDirection = LUtils::Vector(0.0f, 0.0f, 1.0f);
    float *scalars[6] = {&turbidity, &sizeMultiplier, &intensityMultiplier, &ozone, &waterVapour, &shadowBias};
    for (int i = 0; i < 6; i++) *scalars[i] = defaults[i];
    shadowSubdivs = 8;
    invisible = 0;
    photonEmitDistance = 100.0f;
    photonRadius = 50.0f;
    position = LUtils::Vector(0.0f, 0.0f, 0.0f);
    reserved0 = 0;
    reserved1 = 1;
  }
};
static_assert(sizeof(SunParams) == 21 * 4, "SunParams is 21 words");

} // namespace LumoTextures
