// CreateMaterial: a new material by its stored kind code.
#pragma once

#include <memory>

#include "scenemodel/records/base_material.h"

namespace TmkLumoCore {

// A new default material of the kind's class for the codes 0 to 14
// (records/kind_codes.h, MaterialKind); an empty pointer for any other code,
// negative codes included. The new material carries a unique default name
// and no uuid; it is not entered in the scene collection.
std::shared_ptr<BaseMaterial> CreateMaterial(int kind);

} // namespace TmkLumoCore
