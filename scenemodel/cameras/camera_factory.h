// The camera family: creating a camera record by kind code.
#pragma once

#include <memory>

#include "scenemodel/records/base_camera.h"

namespace TmkLumoCore {

// A new camera in its reset state: a PhysicalCamera for kind 0; empty for
// any other code.
std::shared_ptr<BaseCamera> CreateCamera(int kind);

} // namespace TmkLumoCore
