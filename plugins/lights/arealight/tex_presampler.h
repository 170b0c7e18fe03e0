// TexPresampler: a textured light's importance map, built once per render at
// the first frame begin that needs it and read by every render thread after.
#pragma once

#include <atomic>

#include "plugins/lights/arealight/bmp_tree.h"

namespace LUtils {
class LumoRenderer;
class TextureInterface;
} // namespace LUtils

namespace LumoTextures {

class TexPresampler {
public:
  // Builds the map through sampler unless this render has one; while a
  // texture is in use, color becomes the map's average times scale. With
  // `use` off the texture is dropped until the next parameter refresh.
  void build(LUtils::LumoRenderer *renderer, Color &color, TexSampler &sampler, float scale);
  // At render begin: the next build evaluates the texture again.
  void restart() { built.store(0, std::memory_order_release); }
  // At render end.
  void clear();
  bool isBuilt() const { return built.load(std::memory_order_acquire) != 0; }

  BmpTree map;
  int resolution = 512;
  LUtils::TextureInterface *texture = nullptr;
  int use = 0;
  float adaptivity = 1.0f;
  float average = 0.0f;

private:
  std::atomic<int> built{0};
  LUtils::CriticalSection lock;
};

} // namespace LumoTextures
