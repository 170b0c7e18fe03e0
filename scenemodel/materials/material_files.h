// The image files a material, BRDF layer, texture or bitmap tree uses: the
// file of every bitmap buffer met, in walk order, appended to the caller's
// list (never cleared; a file met twice stands twice). UVW generators are
// not visited. Material walks follow references only to the collection's
// material under the uuid, and enter no material twice on one path
// (materials/material_tree_queries.h). Scene model thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/base_bitmap.h"
#include "scenemodel/records/base_material.h"
#include "scenemodel/records/base_texture.h"

namespace TmkLumoCore {

// A bitmap buffer's file; nothing for other bitmaps.
void CollectBitmapFile(const std::shared_ptr<BaseBitmap> &bitmap, std::vector<std::wstring> &files);

// The bitmap of a bitmap texture; the inputs of Fresnel (IOR, black colour,
// refraction IOR, not the white colour), noise, checker, grid, invert,
// blend and ramp textures. Other kinds use none.
void CollectTextureFiles(const std::shared_ptr<BaseTexture> &texture, std::vector<std::wstring> &files);

// The layer's textures by their asset parameter names: refraction layers
// color_tex, glossiness_tex, ior_texture, translucency_tex,
// transparency_tex; reflection layers (Blinn, Phong) color_tex,
// hilightGlossiness_tex, reflectionGlossiness_tex and transparency_tex (the
// reflection texture); mirror layers color_tex and transparency_tex (the
// reflection texture); diffuse and emissive layers color_tex and
// transparency_tex.
void CollectBRDFFiles(const std::shared_ptr<Base_BRDF> &brdf, std::vector<std::wstring> &files);

// A layered material's layers; a bump's texture, then its base; the other
// wrappers their materials, then their textures (override: background, GI,
// reflection, refraction; toon: opacity, colour, width, distortion).
void CollectMaterialFiles(const std::shared_ptr<BaseMaterial> &material, std::vector<std::wstring> &files);

// Collect, then the list's length (what it held before included).
int CountMaterialFiles(const std::shared_ptr<BaseMaterial> &material, std::vector<std::wstring> &files);
int CountTextureFiles(const std::shared_ptr<BaseTexture> &texture, std::vector<std::wstring> &files);

} // namespace TmkLumoCore
