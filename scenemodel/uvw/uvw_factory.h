// The UVW generator family: creating a generator by kind code, and the names
// the environment generator writes for its mapping types.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_uvw.h"

namespace TmkLumoCore {

// A new default generator for kinds 0, 1, 3 and 4; empty for any other code.
std::shared_ptr<BaseUVW> CreateUVWGen(int kind);

// Indexed by GenEnvironmentUVW::mapping_type: "angular", "cubic",
// "spherical", "mirror_ball".
constexpr int kEnvironmentMappingCount = 4;
extern const std::wstring EnvironmentMappingNames[kEnvironmentMappingCount];

// The table's entry; the empty text for a type outside 0 to 3.
std::wstring EnvironmentMappingName(int mappingType);

} // namespace TmkLumoCore
