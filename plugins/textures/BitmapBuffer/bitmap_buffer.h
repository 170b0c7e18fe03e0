// BitmapBuffer: the core's bitmap-buffer plug-in, an image file loaded at
// render and frame begin and looked up through BitmapBufferInterface.
#pragma once

#include <memory>
#include <string>

#include "lumo/bitmap_buffer_interface.h"
#include "lumo/lumo_plugin.h"
#include "plugins/sdk/params.h"
#include "plugins/textures/BitmapBuffer/bitmap_image.h"

namespace LUtils {

// The image is read at renderBegin, and again at frameBegin when the file,
// gamma or filter changed since the last attempt, so a file that cannot be
// read is reported once a render; lookups from render threads only read it.
class BitmapBuffer : public LumoPlugin, public BitmapBufferInterface {
public:
  explicit BitmapBuffer(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  static void params(LumoSDK::Params<BitmapBuffer> p);

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }

  void renderBegin(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;

  AColor &getPixelColor(AColor &out, int x, int y) override;
  AColor &getBitmapColor(AColor &out, float u, float v, int tile) override;
  AColor &getFilteredBitmapColor(AColor &out, float u, float v, float du, float dv, int tile) override;
  void getBitmapColorBounds(AColor &minimum, AColor &maximum) override;
  void getBitmapSize(int &width, int &height) override;

private:
  void update(LumoRenderer *renderer);

  char *file;
  int filterType;
  float filterBlur;
  float gamma;

  std::unique_ptr<BitmapImage> image;
  // What the last attempt read, valid once attempted.
  bool attempted = false;
  std::string triedFile;
  float triedGamma = 0.0f;
  int triedFilter = 0;
};

} // namespace LUtils
