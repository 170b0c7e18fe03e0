// MaxTexDesc: the descriptor of one type of a texture library. It embeds the
// type's parameter description, joins the library's list when built and
// answers supportsInterface for the type's interface and EXT_LUMO_PLUGIN.
#pragma once

#include <cstdint>

#include "plugins/sdk/lib_desc.h"

namespace LumoTextures {

// One static instance per type, built by the library's registration in its
// fixed order. interfaceId 0: the type answers only EXT_LUMO_PLUGIN. Ids are
// compared on all 64 bits, so an id with the upper half set is refused.
template <class T, class Params>
class MaxTexDesc : public LumoSDK::TypeDesc<T, Params> {
public:
  MaxTexDesc(const char *typeName, uint64_t pluginId, uint64_t interfaceId)
      : LumoSDK::TypeDesc<T, Params>(typeName, pluginId,
                                     {interfaceId ? interfaceId : LUtils::EXT_LUMO_PLUGIN,
                                      LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace LumoTextures
