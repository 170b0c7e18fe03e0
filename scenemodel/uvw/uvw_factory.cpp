// Kind code -> UVW generator, and the environment mapping names.
#include "scenemodel/uvw/uvw_factory.h"

#include "scenemodel/records/kind_codes.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "scenemodel/uvw/gen_environment_uvw.h"
#include "scenemodel/uvw/gen_object_uvw.h"
#include "scenemodel/uvw/gen_planar_world_uvw.h"

namespace TmkLumoCore {

// Turns stored numbers into what they stand for: a kind code into a new generator object, a
// mapping type into its export name. The position in this table is the stored mapping type, so
// reordering entries would change the meaning of existing records.
const std::wstring EnvironmentMappingNames[kEnvironmentMappingCount] = {L"angular", L"cubic", L"spherical",
                                                                        L"mirror_ball"};

std::wstring EnvironmentMappingName(int mappingType) {
  // Guards the table index: -1 and 4 both give empty text.
  if (mappingType < 0 || mappingType >= kEnvironmentMappingCount) return std::wstring();
  return EnvironmentMappingNames[mappingType];
}

std::shared_ptr<BaseUVW> CreateUVWGen(int kind) {
  switch (kind) {
  case UVWKind::PlanarWorld: return std::make_shared<GenPlanarWorldUVW>();
  case UVWKind::Object: return std::make_shared<GenObjectUVW>();
  case UVWKind::Environment: return std::make_shared<GenEnvironmentUVW>();
  case UVWKind::Channel: return std::make_shared<GenChannelUVW>();
  // Kind 2 also ends here, so callers must test the pointer.
  default: return nullptr;
  }
}

} // namespace TmkLumoCore
