// The frame of a texture library that holds one type: the type's parameter
// table, its descriptor answering EXT_TEXTURE and EXT_LUMO_PLUGIN, and the
// library descriptor, which takes the type's name.
//
//   class TexChecker : public MappedTexture {
//     static void params(LumoSDK::Params<TexChecker> p) {
//       MappedTexture::params(p, 0);   // the common and mapped entries first
//       p.add("white_color", &TexChecker::whiteColor);
//     }
//   };
//   LUMO_ONE_TYPE_TEXTURE(TexChecker, "TexChecker", 2004110502, "Checker-board Texture plugin for Lumo");
//
// The three statics are built in one source in the order table, descriptor,
// library descriptor, and torn down in reverse when the library unloads.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

// A base of its own so that the table exists before the descriptor that
// points at it, and outlives it.
template <class T> struct OneTypeTable { LumoSDK::TableOf<T> typeTable; };

template <class T> class OneTypeTextureDesc : private OneTypeTable<T>, public LumoSDK::UserPluginDesc<T> {
public:
  OneTypeTextureDesc(const char *typeName, uint64_t pluginId)
      : LumoSDK::UserPluginDesc<T>(typeName, pluginId, &this->typeTable,
                                   {LUtils::EXT_TEXTURE, LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace LumoTextures

#define LUMO_ONE_TYPE_TEXTURE(Type, typeName, pluginId, libDescription)                                                \
  namespace {                                                                                                          \
  ::LumoTextures::OneTypeTextureDesc<Type> lumoTextureDesc(typeName, pluginId);                                        \
  ::LumoSDK::LibDesc lumoLibraryDesc(&lumoTextureDesc, libDescription);                                                \
  }                                                                                                                    \
  static_assert(true, "")
