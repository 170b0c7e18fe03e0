// CreateCamera.
#include "scenemodel/cameras/camera_factory.h"

#include "scenemodel/cameras/physical_camera.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Makes the camera for a kind code; PhysicalCamera's constructor resets it, so it arrives with its
// defaults.
std::shared_ptr<BaseCamera> CreateCamera(int kind) {
  if (kind == CameraKind::Physical) return std::make_shared<PhysicalCamera>();
  return nullptr;
}

} // namespace TmkLumoCore
