// TexBitmap: the image texture. The colour at a uvw point is the bitmap
// buffer's, point or filtered; the buffer owns the pixels, the tiling rule
// and the filter, the base the placement and the colour adjustments.
#include "plugins/textures/base/bitmap_lookup.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;
using LUtils::BitmapBufferInterface;

class TexBitmap : public MappedTexture {
public:
  explicit TexBitmap(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexBitmap> p) {
    MappedTexture::params(p, optionTile);
    p.add("bitmap", &TexBitmap::bitmap, LUtils::EXT_BITMAP_BUFFER);
  }

  // The buffer is asked for anew every frame, so a scene may change it
  // between frames; it belongs to the scene and is never released here.
  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    buffer = bitmapBufferOf(bitmap);
    if (!buffer) sequenceWarning(renderer, "[TexBitmap] No bitmap buffer specified.\n");
  }

protected:
  AColor evalColorUVW(const LumoContext &, const Vector &uvw) override {
    AColor c(0.0f, 0.0f, 0.0f, 0.0f);
    if (buffer) buffer->getBitmapColor(c, uvw.x, uvw.y, tileSwitch());
    return c;
  }

  AColor evalColorUVWFiltered(const LumoContext &, const Vector &uvw, const Vector &fp) override {
    AColor c(0.0f, 0.0f, 0.0f, 0.0f);
    if (buffer) buffer->getFilteredBitmapColor(c, uvw.x, uvw.y, fp.x, fp.y, tileSwitch());
    return c;
  }

  void colorBoundsUVW(AColor &min, AColor &max) override {
    min = max = AColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (buffer) buffer->getBitmapColorBounds(min, max);
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp);
  }

private:
  // The buffer applies the switch; the texture only passes it on.
  int tileSwitch() const { return tile ? 1 : 0; }

  PluginBase *bitmap;
  BitmapBufferInterface *buffer = nullptr;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexBitmap, "TexBitmap", 2004120521, "Bitmap Texture plugin for Lumo");
