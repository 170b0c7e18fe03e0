// SphereLight: record versions 0.1 and 0.2.
#include "scenemodel/lights/sphere_light.h"

namespace TmkLumoCore {

bool SphereLight::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool SphereLight::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

} // namespace TmkLumoCore
