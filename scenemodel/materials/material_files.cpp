// The file walks over bitmaps, textures, BRDF layers and materials.
#include "scenemodel/materials/material_files.h"

#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/glossy_brdf.h"
#include "scenemodel/brdfs/light_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/materials/material_toon.h"
#include "scenemodel/materials/material_tree_queries.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/ramp_texture.h"

namespace TmkLumoCore {

namespace {

// The textures of an object of class T, in the order given; nothing for an
// object of another class that answers the same kind code.
template <class T, class Base, class... Textures>
void CollectTexturesOf(const Base &object, std::vector<std::wstring> &files, Textures T::*...textures) {
  // The cast gives null for another class, so nothing is collected then. The fold over the comma
  // operator runs strictly left to right, which makes the argument order at each call the order of
  // the files in the list.
  if (const T *o = dynamic_cast<const T *>(&object)) (CollectTextureFiles(o->*textures, files), ...);
}

// Depth-first walk behind CollectMaterialFiles. All levels share one path object by reference,
// which is how a deep level knows which materials enclose it.
void CollectFilesOf(const std::shared_ptr<BaseMaterial> &material, std::vector<std::wstring> &files,
                    MaterialWalkPath &path) {
  if (!material) return;
  // Must stay a named local: it then lives until this call returns, spanning the recursive calls
  // below, where a temporary would end with its own statement.
  const MaterialWalkPath::Step step(path, *material);
  // Stops circular references. If A refers to B and B back to A, a walk from A enters A, then B,
  // and returns here at the second A instead of recursing without end.
  if (!step.Entered()) return;
  const BaseMaterial &m = *material;
  // Kept as a lambda so that each case decides whether the wrapped materials' files come before or
  // after its own textures.
  const auto heldMaterials = [&] {
    for (const auto &held : WrappedMaterials(m)) CollectFilesOf(held, files, path);
  };
  switch (m.GetKind()) {
  case MaterialKind::LayeredBRDF:
    // Empty layer slots need no test here, since CollectBRDFFiles returns at once on null.
    if (const auto *layered = dynamic_cast<const MaterialLayeredBRDF *>(&m))
      for (const auto &layer : layered->layers) CollectBRDFFiles(layer, files);
    break;
  case MaterialKind::Bump:
    // The texture goes first here, while the wrapper cases below take their materials first.
    // Swapping the two calls would reorder the caller's list.
    CollectTexturesOf<MaterialBump>(m, files, &MaterialBump::bump_tex);
    heldMaterials();
    break;
  case MaterialKind::OverrideEnvironment:
    heldMaterials();
    // Background comes before GI although the class declares gi_tex first; the file order follows
    // these arguments, not the declaration.
    CollectTexturesOf<MaterialOverrideEnvironment>(
        m, files, &MaterialOverrideEnvironment::bg_tex, &MaterialOverrideEnvironment::gi_tex,
        &MaterialOverrideEnvironment::reflect_tex, &MaterialOverrideEnvironment::refract_tex);
    break;
  case MaterialKind::Displaced:
    heldMaterials();
    CollectTexturesOf<MaterialDisplaced>(m, files, &MaterialDisplaced::displace_tex);
    break;
  case MaterialKind::AlphaContribution:
    heldMaterials();
    CollectTexturesOf<MaterialAlphaContribution>(m, files, &MaterialAlphaContribution::alpha_tex);
    break;
  case MaterialKind::Toon:
    heldMaterials();
    CollectTexturesOf<MaterialToon>(m, files, &MaterialToon::opacity_tex, &MaterialToon::color_tex,
                                    &MaterialToon::width_tex, &MaterialToon::distort_tex);
    break;
  // The same path is passed on, so a reference to a material that is still being walked adds
  // nothing.
  case MaterialKind::Reference: CollectFilesOf(ReferencedMaterial(m, false), files, path); break;
  // Kinds without a case add only the files of their wrapped materials. A kind that gains textures
  // needs its own case, or those files are left out.
  default: heldMaterials(); break;
  }
}

} // namespace

void CollectBitmapFile(const std::shared_ptr<BaseBitmap> &bitmap, std::vector<std::wstring> &files) {
  if (!bitmap || bitmap->GetKind() != BitmapKind::Buffer) return;
  // The name is appended as stored, without a test for empty or duplicate text, so the count
  // functions include such entries too.
  if (const auto *buffer = dynamic_cast<const BitmapBuffer *>(bitmap.get())) files.push_back(buffer->file);
}

// Recurses through CollectTexturesOf and ends at a null input, a bitmap or a kind without a case.
// No path is kept as for materials, so the textures must form a tree without cycles.
void CollectTextureFiles(const std::shared_ptr<BaseTexture> &texture, std::vector<std::wstring> &files) {
  if (!texture) return;
  const BaseTexture &t = *texture;
  switch (t.GetKind()) {
  case TextureKind::Bitmap:
    if (const auto *bitmapTexture = dynamic_cast<const BitmapTexture *>(&t))
      CollectBitmapFile(bitmapTexture->bitmap, files);
    break;
  case TextureKind::Fresnel:
    CollectTexturesOf<FresnelTexture>(t, files, &FresnelTexture::fresnel_ior_tex, &FresnelTexture::black_color_tex,
                                      &FresnelTexture::refract_ior_tex);
    break;
  case TextureKind::Noise:
    CollectTexturesOf<NoiseTexture>(t, files, &NoiseTexture::color1_tex, &NoiseTexture::color2_tex);
    break;
  case TextureKind::Checker:
    // Despite their names these members are textures, not colour values, and may lead to further
    // bitmaps; the same holds for the grid, blend and ramp inputs.
    CollectTexturesOf<CheckerTexture>(t, files, &CheckerTexture::black_color, &CheckerTexture::white_color);
    break;
  case TextureKind::Grid:
    CollectTexturesOf<GridTexture>(t, files, &GridTexture::fill_color, &GridTexture::line_color);
    break;
  case TextureKind::Invert: CollectTexturesOf<InvertTexture>(t, files, &InvertTexture::texture); break;
  case TextureKind::Blend:
    // With a bitmap texture of file a as color_a, and as color_b a checker over bitmap textures of
    // files b and c, the list gains a, b, c.
    CollectTexturesOf<BlendTexture>(t, files, &BlendTexture::color_a, &BlendTexture::color_b);
    break;
  case TextureKind::Ramp: CollectTexturesOf<RampTexture>(t, files, &RampTexture::colors); break;
  default: break;
  }
}

void CollectBRDFFiles(const std::shared_ptr<Base_BRDF> &brdf, std::vector<std::wstring> &files) {
  if (!brdf) return;
  const Base_BRDF &b = *brdf;
  switch (b.GetKind()) {
  case BRDFKind::Glass:
    CollectTexturesOf<Glass_BRDF>(b, files, &Glass_BRDF::color_tex, &Glass_BRDF::glossiness_tex,
                                  &Glass_BRDF::ior_texture, &Glass_BRDF::translucency_tex,
                                  &Glass_BRDF::transparency_tex);
    break;
  case BRDFKind::Diffuse:
    CollectTexturesOf<Diffuse_BRDF>(b, files, &Diffuse_BRDF::color_tex, &Diffuse_BRDF::transparency_tex);
    break;
  // Both kinds are read through GlossyBRDF, so one list of members serves the two.
  case BRDFKind::Blinn:
  case BRDFKind::Phong:
    CollectTexturesOf<GlossyBRDF>(b, files, &GlossyBRDF::color_tex, &GlossyBRDF::hilightGlossiness_tex,
                                  &GlossyBRDF::reflectionGlossiness_tex, &GlossyBRDF::reflection_tex);
    break;
  case BRDFKind::Mirror:
    CollectTexturesOf<Mirror_BRDF>(b, files, &Mirror_BRDF::color_tex, &Mirror_BRDF::reflection_tex);
    break;
  case BRDFKind::Light:
    CollectTexturesOf<Light_BRDF>(b, files, &Light_BRDF::color_tex, &Light_BRDF::transparency_tex);
    break;
  default: break;
  }
}

void CollectMaterialFiles(const std::shared_ptr<BaseMaterial> &material, std::vector<std::wstring> &files) {
  // A fresh path for each call, so nothing from an earlier walk can hold back a material in this
  // one.
  MaterialWalkPath path;
  CollectFilesOf(material, files, path);
}

int CountMaterialFiles(const std::shared_ptr<BaseMaterial> &material, std::vector<std::wstring> &files) {
  CollectMaterialFiles(material, files);
  // A list that came in with 2 entries and gained 3 gives 5; pass an empty list to get the
  // material's own count.
  return static_cast<int>(files.size());
}

int CountTextureFiles(const std::shared_ptr<BaseTexture> &texture, std::vector<std::wstring> &files) {
  CollectTextureFiles(texture, files);
  return static_cast<int>(files.size());
}

} // namespace TmkLumoCore
