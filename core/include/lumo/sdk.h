// The core's SDK in one include: what plug-ins and the front end use of the
// core, with the utility library's error and progress types they pass to it.
#pragma once

#include "lumo/frame_data.h"
#include "lumo/image_region.h"
#include "lumo/interface_ids.h"
#include "lumo/lumo_init.h"
#include "lumo/lumo_params.h"
#include "lumo/lumo_plugin.h"
#include "lumo/param_list_scope.h"
#include "lumo/param_type_rules.h"
#include "lumo/parameter_list.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "lumo/plugin_list.h"
#include "lumo/renderer.h"
#include "lumo/scene_message.h"
#include "lumo/vfb_stamp_info.h"
#include "utils/messages/error_code.h"
#include "utils/messages/progress_callback.h"
