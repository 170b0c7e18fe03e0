// Shadeable and BSDFShadeable live with the core's shading headers; the
// plug-in SDK names them in its own namespace as before.
#pragma once

#include "core/include/lumo/shading/shadeable.h"
#include "plugins/sdk/bsdf_interface.h"

namespace LumoSDK {

using LUtils::BSDFShadeable;
using LUtils::LumoContext;
using LUtils::Shadeable;

} // namespace LumoSDK
