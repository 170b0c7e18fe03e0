// CreateBitmapTextureForFile and InvertTextureColors.
#include "scenemodel/textures/texture_tree.h"

#include <algorithm>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/bitmaps/bitmap_factory.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/cloth_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

// Builds bitmap textures from file paths and inverts the colours of texture trees. ReadTexturePath
// takes a path from the archive and passes it to CreateBitmapTextureForFile, which joins a
// texture, a generator and a buffer made by the factories. InvertTextureColors is separate: it
// recurses through input textures and changes the colours held at each node through Invert.
std::shared_ptr<BaseTexture> CreateBitmapTextureForFile(const std::wstring &path) {
  if (path.empty()) return nullptr;
  auto texture = std::dynamic_pointer_cast<BitmapTexture>(CreateTexture(TextureKind::Bitmap));
  std::shared_ptr<BaseUVW> uvwgen = CreateUVWGen(UVWKind::Channel);
  auto bitmap = std::dynamic_pointer_cast<BitmapBuffer>(CreateBitmap(BitmapKind::Buffer));
  // All three parts are tested before any is used, so a failed creation or cast gives an empty
  // pointer, not a half-built texture.
  if (!texture || !uvwgen || !bitmap) return nullptr;
  bitmap->file = path;
  texture->uvwgen = uvwgen;
  texture->bitmap = bitmap;
  return texture;
}

// The caller's pointer is replaced in every case, so an empty path clears a texture it held
// before.
void ReadTexturePath(QuickArchive &archive, std::shared_ptr<BaseTexture> &texture) {
  std::wstring path;
  archive.ReadWString(path);
  texture = CreateBitmapTextureForFile(path);
}

namespace {

void Invert(LUtils::Color &c) {
  // Only components 0 to 2 change. 0.25 becomes 0.75, while 1.5 would give -0.5 and is held at 0,
  // so a second inversion gives 1, not 1.5.
  for (int i = 0; i < 3; ++i) c[i] = std::max(0.0f, 1.0f - c[i]);
}

} // namespace

void InvertTextureColors(const std::shared_ptr<BaseTexture> &texture) {
  BaseTexture *t = texture.get();
  // Ends the recursion at an empty slot, which lets the cases below pass optional inputs without
  // testing them.
  if (!t) return;
  // The kind selects the walk; the casts guard against a foreign class that
  // answers the same code.
  switch (t->GetKind()) {
  case TextureKind::Fresnel:
    if (auto *f = dynamic_cast<FresnelTexture *>(t)) {
      Invert(f->white_color);
      Invert(f->black_color);
      InvertTextureColors(f->black_color_tex);
      InvertTextureColors(f->white_color_tex);
    }
    break;
  case TextureKind::Noise:
    if (auto *n = dynamic_cast<NoiseTexture *>(t)) {
      Invert(n->color1);
      Invert(n->color2);
      InvertTextureColors(n->color1_tex);
      InvertTextureColors(n->color2_tex);
    }
    break;
  case TextureKind::Checker:
    if (auto *c = dynamic_cast<CheckerTexture *>(t)) {
      // These two members are textures, unlike the Fresnel members of the same names, so they are
      // walked and not inverted directly.
      InvertTextureColors(c->white_color);
      InvertTextureColors(c->black_color);
    }
    break;
  case TextureKind::AColor:
    if (auto *a = dynamic_cast<AColorTexture *>(t)) Invert(a->color.color);
    break;
  case TextureKind::Grid:
    if (auto *g = dynamic_cast<GridTexture *>(t)) {
      InvertTextureColors(g->line_color);
      InvertTextureColors(g->fill_color);
    }
    break;
  case TextureKind::Cloth:
    if (auto *c = dynamic_cast<ClothTexture *>(t)) {
      Invert(c->gap_color.color);
      Invert(c->u_color.color);
      Invert(c->v_color.color);
    }
    break;
  case TextureKind::Invert:
    // Only the input's colours change; the node itself and its invert_alpha stay as they are.
    if (auto *i = dynamic_cast<InvertTexture *>(t)) InvertTextureColors(i->texture);
    break;
  case TextureKind::Blend:
    if (auto *b = dynamic_cast<BlendTexture *>(t)) {
      InvertTextureColors(b->color_a);
      InvertTextureColors(b->color_b);
    }
    break;
  // Kinds without a case, such as Bitmap, Ramp and Sky, stay unchanged and their children are not
  // visited.
  default: break;
  }
}

} // namespace TmkLumoCore
