// PhysicalCamera: record versions 0.1 and 0.2.
#include "scenemodel/cameras/physical_camera.h"

namespace TmkLumoCore {

bool PhysicalCamera::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool PhysicalCamera::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

} // namespace TmkLumoCore
