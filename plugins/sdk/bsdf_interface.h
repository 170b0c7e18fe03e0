// The BSDF interface lives with the core's shading headers; plug-ins include
// it from here as before.
#pragma once

#include "core/include/lumo/shading/bsdf_interface.h"
