// The MaxTex library: every descriptor it registers, built in one place so
// that the order of the list does not depend on the order in which the
// linker runs static constructors of different files.
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexMax/max_lights.h"
#include "plugins/textures/TexMax/maxtex_desc.h"

namespace {

using namespace LumoTextures;

struct OmniLightMaxDesc : MaxTexDesc<OmniLightMax, AttenLightParams> {
  OmniLightMaxDesc() : MaxTexDesc("LightOmniMax", 2009032101, LUtils::EXT_LIGHT) {}
};
struct SpotLightMaxDesc : MaxTexDesc<SpotLightMax, ShapedLightParams> {
  SpotLightMaxDesc() : MaxTexDesc("LightSpotMax", 2009032102, LUtils::EXT_LIGHT) {}
};
struct DirectLightMaxDesc : MaxTexDesc<DirectLightMax, ShapedLightParams> {
  DirectLightMaxDesc() : MaxTexDesc("LightDirectMax", 2009032103, LUtils::EXT_LIGHT) {}
};

// The descriptors, as members in construction order: the lights first, then
// the colour correction, gradient ramp and layered textures, then the pattern
// and utility textures; enumeration delivers them in reverse. Members are
// destroyed in reverse order after the library descriptor below.
struct MaxTexRegistry {
  OmniLightMaxDesc omniLight;
  SpotLightMaxDesc spotLight;
  DirectLightMaxDesc directLight;
};

[[maybe_unused]] MaxTexRegistry registry;
LumoSDK::LibDesc libDesc("MaxTex", "3dsMax-specific shaders");

} // namespace
