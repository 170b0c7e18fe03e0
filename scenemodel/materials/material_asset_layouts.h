// A material as the asset document the renderer front end reads: one
// Assets element in one of five layouts, chosen by the material's kind.
//
//   two-sided (5)        "TwoSidedMatLayout"     front, back, translucency, force_1sided
//   host two-sided (7)   "SkpTwoSidedMatLayout"  front, back, force_1sided
//   angle blend (12)     "AngleBlendMatLayout"   mtl_one, mtl_two, start_angle, stop_angle
//   toon (14)            "ToonMatLayout"         base_mtl, the four textures and the line values
//   any other kind       "deflmmat"              the flattened asset of the material itself
//
// The flattened asset ("MtlTormak") is the first layered material of the
// tree together with the first bump, displacement, environment override,
// object exclusion and alpha contribution wrapper found around it, all in
// one asset at "/" + the outer material's name. The layout assets write
// each sub-material as a flattened asset of its own at "/" + its name and
// refer to it there; a texture slot's asset lies at the asset's url + "/" +
// the slot word. Every asset stands before the assets that refer to it.
// Nothing is reported: what is missing is left out. Caller's thread.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_material.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

// One complete Assets element for the material; the opening and closing
// lines alone for an empty material.
void WriteMaterialAssets(XMLAssetWriter &writer, const std::shared_ptr<BaseMaterial> &material);

// The child assets and the "deflmmat" asset of one material tree; nothing at
// all when the material is empty or its tree holds no layered material.
void WriteFlattenedMaterialAsset(XMLAssetWriter &writer, const std::shared_ptr<BaseMaterial> &material);

// A sub-material a layout may refer to: not empty and, for a reference, one
// that names a uuid.
bool IsUsableMaterial(const std::shared_ptr<BaseMaterial> &material);

// WriteMaterialAssets into a new text.
std::wstring MaterialToXmlText(const std::shared_ptr<BaseMaterial> &material);

} // namespace TmkLumoCore
