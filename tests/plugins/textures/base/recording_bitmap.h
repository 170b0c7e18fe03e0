// A bitmap buffer for the image textures' tests: it records the last lookup
// it was asked for and answers from the lookup point.
#pragma once

#include <string>

#include "lumo/bitmap_buffer_interface.h"
#include "utils/plugin/plugin_base.h"

namespace TexFixtures {

using LUtils::AColor;
using LUtils::BitmapBufferInterface;
using LUtils::EXT_BITMAP_BUFFER;
using LUtils::PluginBase;
using LUtils::PluginInterface;

// A bitmap buffer whose colour at (u, v) is (u, v, 0.25, 1); it records
// the last call.
class RecordingBitmap : public PluginBase, public BitmapBufferInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_BITMAP_BUFFER ? static_cast<BitmapBufferInterface *>(this) : PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  const char *getInterfaceName() override { return "EXT_BITMAP_BUFFER"; }
  AColor &getPixelColor(AColor &out, int, int) override {
    pixelCalls++;
    return out;
  }
  AColor &getBitmapColor(AColor &out, float u, float v, int t) override {
    record("point", u, v, 0.0f, 0.0f, t);
    return out = AColor(u, v, 0.25f, 1.0f);
  }
  AColor &getFilteredBitmapColor(AColor &out, float u, float v, float du, float dv, int t) override {
    record("filtered", u, v, du, dv, t);
    return out = AColor(u, v, 0.25f, 1.0f);
  }
  void getBitmapColorBounds(AColor &minimum, AColor &maximum) override {
    minimum = AColor(0.1f, 0.2f, 0.3f, 0.4f);
    maximum = AColor(0.5f, 0.6f, 0.7f, 0.8f);
  }
  void getBitmapSize(int &width, int &height) override { width = height = 1; }

  void record(const char *kind, float u, float v, float du, float dv, int t) {
    last = kind;
    lastU = u, lastV = v, lastDu = du, lastDv = dv, lastTile = t;
  }
  std::string last;
  float lastU = 0, lastV = 0, lastDu = 0, lastDv = 0;
  int lastTile = -1;
  int pixelCalls = 0;
};

} // namespace TexFixtures
