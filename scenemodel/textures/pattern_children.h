// The generator and two colour textures of the checker and grid textures:
// bare children (kind and record), all three required, stored right after
// the record's version word.
#pragma once

#include <memory>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

// The 0.2 version word and the three children; false when one is missing.
inline bool WritePatternHead(QuickArchive &archive, const std::shared_ptr<BaseUVW> &uvwgen,
                             const std::shared_ptr<BaseTexture> &first, const std::shared_ptr<BaseTexture> &second) {
  if (!uvwgen || !first || !second) return false;
  archive.WriteUInt(MakeVersion(0, 2));
  return WriteBareChild(archive, uvwgen) && WriteBareChild(archive, first) && WriteBareChild(archive, second);
}

inline bool ReadPatternChildren(QuickArchive &archive, std::shared_ptr<BaseUVW> &uvwgen,
                                std::shared_ptr<BaseTexture> &first, std::shared_ptr<BaseTexture> &second) {
  return ReadBareChild(archive, uvwgen, CreateUVWGen) && ReadBareChild(archive, first, CreateTexture) &&
         ReadBareChild(archive, second, CreateTexture);
}

} // namespace TmkLumoCore
