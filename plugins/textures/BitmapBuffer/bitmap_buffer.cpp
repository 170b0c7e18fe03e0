// BitmapBuffer: parameters, loading through the asset search and the image
// readers, and the lookups.
#include "plugins/textures/BitmapBuffer/bitmap_buffer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "lumo/geometry/render_services.h"
#include "lumo/image_file.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/memory/allocation_failure.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

void BitmapBuffer::params(LumoSDK::Params<BitmapBuffer> p) {
  using B = BitmapBuffer;
  p.add("file", &B::file, "", LumoSDK::inputFile,
        "The image file: PNG, BMP, Targa, Radiance HDR, SGI, JPEG, OpenEXR, SoftImage PIC or TIFF");
  p.add("filter_type", &B::filterType, 1, "0 - no filtering, 1 - mip-map filtering, 2 - summed area table filtering");
  p.add("filter_blur", &B::filterBlur, 0.15f, "The footprint of filtered lookups is scaled by this value");
  p.add("gamma", &B::gamma, 1.0f, "The image's values are raised to this power to make them linear");
}

PluginInterface *BitmapBuffer::newInterface(uint64_t id) {
  if (id == EXT_BITMAP_BUFFER) return static_cast<BitmapBufferInterface *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

void BitmapBuffer::renderBegin(LumoRenderer *renderer) {
  // Users of the buffer may ask its size in their own renderBegin, which
  // comes after this one. Each render reads the file afresh.
  if (paramList) paramList->cacheParams(0.0);
  attempted = false;
  update(renderer);
}

void BitmapBuffer::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  update(renderer);
}

void BitmapBuffer::update(LumoRenderer *renderer) {
  const std::string name = file ? file : "";
  // A gamma that is not a positive number would turn black into infinity.
  const float g = std::isfinite(gamma) && gamma > 0.0f ? gamma : 1.0f;
  const int filter = filterType >= 0 && filterType <= 2 ? filterType : int(BitmapImage::filterNone);
  if (attempted && name == triedFile && g == triedGamma && filter == triedFilter) return;
  attempted = true;
  triedFile = name;
  triedGamma = g;
  triedFilter = filter;
  image.reset();

  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  ProgressCallback *progress = sd ? sd->progress : nullptr;
  if (name.empty()) {
    if (progress) progress->msgWarning("[BitmapBuffer] No file specified for \"%s\".\n", getName() ? getName() : "");
    return;
  }
  char path[512];
  if (name.size() >= sizeof path) {
    if (progress) progress->msgWarning("[BitmapBuffer] The file name \"%s\" is too long.\n", name.c_str());
    return;
  }
  std::memcpy(path, name.c_str(), name.size() + 1);
  if (!checkAssetPath(path, int(sizeof path), progress)) return;
  // PNG files as their integer levels, the other formats as floats; both
  // through the core's image reader, whose memory follows the data that is
  // there.
  PngPixels png;
  ImageFileData other;
  std::string error;
  const bool isPng = isPngFile(path);
  const ImageReadLimits limits;
  if (isPng ? !readPng(path, limits, png, error) : !readImageFile(path, limits, other, error)) {
    if (progress) progress->msgWarning("[BitmapBuffer] Cannot read \"%s\": %s.\n", path, error.c_str());
    return;
  }
  // The filtered tables of a small file may need more memory than there is:
  // that load fails, the bitmap is black.
  std::string why;
  if (!withinMemory(
          [&] {
            image =
                isPng ? std::make_unique<BitmapImage>(png, g, filter) : std::make_unique<BitmapImage>(other, g, filter);
          },
          &why)) {
    image.reset();
    if (progress) progress->msgWarning("[BitmapBuffer] Not enough memory for \"%s\": %s\n", path, why.c_str());
  }
}

AColor &BitmapBuffer::getPixelColor(AColor &out, int x, int y) {
  out = image ? image->pixel(x, y) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
  return out;
}

AColor &BitmapBuffer::getBitmapColor(AColor &out, float u, float v, int tile) {
  out = image ? image->lookup(u, v, tile != 0) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
  return out;
}

AColor &BitmapBuffer::getFilteredBitmapColor(AColor &out, float u, float v, float du, float dv, int tile) {
  out = image ? image->filtered(u, v, du, dv, filterBlur, tile != 0) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
  return out;
}

void BitmapBuffer::getBitmapColorBounds(AColor &minimum, AColor &maximum) {
  if (!image) {
    minimum = maximum = AColor(0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  minimum = image->minimum();
  maximum = image->maximum();
}

void BitmapBuffer::getBitmapSize(int &width, int &height) {
  width = image ? image->width() : 0;
  height = image ? image->height() : 0;
}

namespace {
struct BitmapBufferDesc : LumoSDK::TypeDesc<BitmapBuffer> {
  BitmapBufferDesc() : TypeDesc("BitmapBuffer", 200412010301ull, {EXT_BITMAP_BUFFER, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("BitmapBuffer", "Bitmap buffer plugin for Lumo", BitmapBufferDesc);
} // namespace

} // namespace LUtils
