// GenObjectUVW: projection of object-space positions (kind 1, plug-in type
// "UVWGenObject").
#pragma once

#include "scenemodel/records/kind_codes.h"
#include "scenemodel/uvw/projection_uvw.h"

namespace TmkLumoCore {

// Reading resets before the version word: a refused record leaves the
// reset values.
class GenObjectUVW : public TableRecord<GenObjectUVW, ProjectionUVW, BaseUVW> {
public:
  GenObjectUVW() { Reset(); }

  bool Deserialize(QuickArchive &archive) override { return ReadRecord(archive, *this, 1); }
  int GetKind() const override { return UVWKind::Object; }
  std::string GetPluginType() const override { return "UVWGenObject"; }
};

} // namespace TmkLumoCore
