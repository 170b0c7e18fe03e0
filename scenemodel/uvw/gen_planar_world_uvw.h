// GenPlanarWorldUVW: projection of world-space positions (kind 0, plug-in
// type "UVWGenPlanarWorld").
#pragma once

#include "scenemodel/records/kind_codes.h"
#include "scenemodel/uvw/projection_uvw.h"

namespace TmkLumoCore {

// Reading never resets: a refused record leaves every value as it was.
class GenPlanarWorldUVW : public TableRecord<GenPlanarWorldUVW, ProjectionUVW, BaseUVW> {
public:
  GenPlanarWorldUVW() { Reset(); }

  bool Deserialize(QuickArchive &archive) override { return ReadRecord(archive, *this, 1, false); }
  int GetKind() const override { return UVWKind::PlanarWorld; }
  std::string GetPluginType() const override { return "UVWGenPlanarWorld"; }
};

} // namespace TmkLumoCore
