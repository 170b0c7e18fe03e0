// The wood's cumulative ring radii: a layer table of random spacing, drawn
// afresh from Random48(1) so equal parameters give equal tables.
#pragma once

#include <cmath>
#include <vector>

#include "plugins/textures/base/random48.h"

namespace LumoTextures {

// Empty when 10 / layerSize gives no whole count of at least 1.
inline void buildWoodLayers(float layerSize, float randomness, float age, std::vector<float> &layers) {
  std::vector<float>().swap(layers);
  const float n = std::floor(10.0f / layerSize);
  if (!(n >= 1.0f)) return;
  layers.resize(size_t(n));
  Random48 random(1);
  // The subtraction in double, the quotient in single.
  const float base0 = float((double(layerSize) - 0.5) - double(0.5f / (8.0f * age)));
  float sum = 0.0f;
  for (size_t i = 0; i < layers.size(); i++) {
    const float base = base0 + float(i) * layerSize * layerSize * (age + 1.0f);
    const float a = random.next();
    const float factor = ((1.0f - randomness) * 0.5f + 0.5f) + randomness * (a + a);
    sum += base * factor;
    layers[i] = sum;
  }
}

} // namespace LumoTextures
