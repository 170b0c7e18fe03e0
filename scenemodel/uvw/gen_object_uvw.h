// GenObjectUVW: projection of object-space positions (kind 1, plug-in type
// "UVWGenObject").
#pragma once

#include "scenemodel/records/kind_codes.h"
#include "scenemodel/uvw/projection_uvw.h"

namespace TmkLumoCore {

// Reading resets before the version word: a refused record leaves the
// reset values.
class GenObjectUVW : public ProjectionUVW {
public:
  GenObjectUVW() { Reset(); }

  bool Deserialize(QuickArchive &archive) override { return ReadRecord(archive, true); }
  int GetKind() const override { return UVWKind::Object; }
  std::shared_ptr<BaseUVW> Clone() const override { return std::make_shared<GenObjectUVW>(*this); }
  std::string GetPluginType() const override { return "UVWGenObject"; }
};

} // namespace TmkLumoCore
