// The plug-in object model in one include.
#pragma once

#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"
#include "utils/plugin/plugin_base.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/plugin/plugin_host.h"
#include "utils/plugin/plugin_interface.h"
#include "utils/plugin/plugin_lib_desc.h"
#include "utils/plugin/system_lib_desc.h"
