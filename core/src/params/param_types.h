// The utility library's parameter value classes that the core's parameter
// system reads and makes defaults from.
#pragma once

#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/params/plugin_parameter.h"
#include "utils/params/texture_interfaces.h"
