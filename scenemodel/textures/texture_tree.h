// Operations on whole texture trees: the bitmap texture of a bare file name
// (also as older records store it), and inverting a tree's colours in place.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_texture.h"

namespace TmkLumoCore {

class QuickArchive;

// A BitmapTexture with a new channel generator and a new BitmapBuffer whose
// file is `path`, every other value at its default; empty for an empty path.
std::shared_ptr<BaseTexture> CreateBitmapTextureForFile(const std::wstring &path);

// A texture that older records store as a bare file path: the path, read
// as a text, becomes CreateBitmapTextureForFile's texture (none when empty).
void ReadTexturePath(QuickArchive &archive, std::shared_ptr<BaseTexture> &texture);

// Replaces each colour value c of the tree by max(0, 1 - c), on the objects
// themselves (every holder of them sees it); alpha is kept. Walks the
// colour inputs of Fresnel (not its IOR textures), noise, checker, grid,
// invert and blend textures. Nothing happens for an empty pointer.
void InvertTextureColors(const std::shared_ptr<BaseTexture> &texture);

} // namespace TmkLumoCore
