// The NewGI library: one settings type.
#include "plugins/misc/NewGI/new_gi_engine.h"
#include "plugins/sdk/lib_desc.h"

namespace {
struct NewGIEngineDesc : LumoSDK::TypeDesc<LumoNewGI::NewGIEngine> {
  NewGIEngineDesc() : TypeDesc("NewGI", 2007062701, {LUtils::EXT_RENDER_SETTINGS, LUtils::EXT_LUMO_PLUGIN}) {}
};
} // namespace

// The library shares its descriptor name with the settings library.
LUMO_PLUGIN_LIBRARY("Settings", "Settings for Lumo", NewGIEngineDesc);
