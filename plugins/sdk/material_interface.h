// The material interface lives with the core's shading headers; plug-ins
// include it from here as before.
#pragma once

#include "core/include/lumo/shading/material_interface.h"
