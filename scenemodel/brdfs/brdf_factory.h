// CreateBRDF: a new layer by its stored kind code.
#pragma once

#include <memory>

#include "scenemodel/brdfs/base_brdf.h"

namespace TmkLumoCore {

// A new default layer for the codes 1 (Glass_BRDF), 2 (Diffuse_BRDF),
// 4 (Blinn_BRDF), 8 (Phong_BRDF), 16 (Mirror_BRDF) and 32 (Light_BRDF); an
// empty pointer for any other code.
std::shared_ptr<Base_BRDF> CreateBRDF(int kind);

} // namespace TmkLumoCore
