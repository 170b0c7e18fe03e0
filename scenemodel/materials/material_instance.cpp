// MaterialInstance: construction from a material, and the record.
#include "scenemodel/materials/material_instance.h"

namespace TmkLumoCore {

// Leaves the work to the pointer assignment below, so a null m gives an instance without a
// material.
MaterialInstance::MaterialInstance(const std::shared_ptr<BaseMaterial> &m) { *this = m; }

MaterialInstance &MaterialInstance::operator=(const std::shared_ptr<BaseMaterial> &m) {
  // Holding itself in `material` would be an ownership cycle that keeps the instance alive.
  if (m.get() == this) return *this;
  if (m) name = m->name;
  material = m;
  return *this;
}

void MaterialInstance::Reset() {
  ResetBase();
  material.reset();
}

bool MaterialInstance::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool MaterialInstance::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1, false); }

} // namespace TmkLumoCore
