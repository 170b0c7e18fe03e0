// The core's SDK in one include: what plug-ins and the front end use of the
// core, with the utility library's error and progress types they pass to it.
#pragma once

#include "core/include/lumo/frame_data.h"
#include "core/include/lumo/image_region.h"
#include "core/include/lumo/interface_ids.h"
#include "core/include/lumo/lumo_init.h"
#include "core/include/lumo/lumo_params.h"
#include "core/include/lumo/lumo_plugin.h"
#include "core/include/lumo/param_list_scope.h"
#include "core/include/lumo/parameter_list.h"
#include "core/include/lumo/parameter_list_desc.h"
#include "core/include/lumo/plugin_host.h"
#include "core/include/lumo/plugin_list.h"
#include "core/include/lumo/renderer.h"
#include "core/include/lumo/vfb_stamp_info.h"
#include "utils/messages/error_code.h"
#include "utils/messages/progress_callback.h"
