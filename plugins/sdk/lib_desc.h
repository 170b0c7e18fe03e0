// The descriptor glue of a plug-in library: the library descriptor that
// getLibDesc returns and the descriptor templates of its plug-in types.
//
// Every library registers its types one way, in one source file: a
// descriptor per type, a LumoSDK::TypeDesc<Type, Params> that embeds the
// type's parameter description,
//
//   struct MyTypeDesc : LumoSDK::TypeDesc<MyType, MyTypeParams> {
//     MyTypeDesc() : TypeDesc("MyType", 0x77BF36C4, {EXT_LUMO_PLUGIN}) {}
//   };
//
// and one line naming the library and its types:
//
//   LUMO_PLUGIN_LIBRARY("MyLibrary", "My types for Lumo", MyTypeDesc, OtherTypeDesc);
//
// A library of one type takes that type's name. The descriptors are built in
// the order given; each puts itself at the head of the library's list, so
// enumeration visits them last built first. When the library unloads, the
// library descriptor goes first, then the descriptors in reverse, each with
// its parameter description.
//
// The descriptor of one type, LibDesc(desc, description) over a
// UserPluginDesc and a parameter description of its own, is the glue these
// are built on; the SDK's tests build their fixtures with it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "lumo/lumo_plugin.h"
#include "lumo/parameter_list_desc.h"
#include "plugins/sdk/interface_set.h"
#include "utils/plugin/plugin_lib_desc.h"

namespace LumoSDK {

using LUtils::LumoParameterListDesc;
using LUtils::LumoPluginDesc;
using LUtils::Plugin;
using LUtils::PluginDesc;
using LUtils::PluginHost;

// The library's descriptor. getLibDesc returns the one built last.
class LibDesc : public LUtils::PluginLibDesc {
public:
  // A one-type library: its name is the type's name.
  LibDesc(PluginDesc *desc, const char *description);
  // A library of several types: the descriptors built before it in the
  // library's list.
  LibDesc(const char *name, const char *description);
  // Frees the list nodes of a several-type library.
  ~LibDesc() override;
  LibDesc(const LibDesc &) = delete;
  LibDesc &operator=(const LibDesc &) = delete;

  const char *getName() override;
  const char *getDescription() override { return description; }
  // One type: calls cb once (when not null), ignores its answer and returns 1.
  // Several: a null cb gives the number of descriptors; otherwise visits them
  // from the list head, stops after the one for which cb returned 0 and
  // returns the number visited.
  int enumPluginDescs(LUtils::EnumPluginDescCallback *cb) override;

private:
  PluginDesc *single;
  const char *name;
  const char *description;
};

// The descriptor of a type T built as new T(this). T's constructor may throw:
// the memory is freed and the exception goes on to the caller.
template <class T>
class UserPluginDesc : public LumoPluginDesc {
public:
  UserPluginDesc(const char *typeName, uint64_t pluginId, LumoParameterListDesc *params,
                 std::initializer_list<uint64_t> supported)
      : LumoPluginDesc(params), name(typeName), id(pluginId), interfaces(supported) {}

  uint64_t getPluginID() override { return id; }
  Plugin *newPlugin(PluginHost *) override { return new T(this); }
  void deletePlugin(Plugin *plugin) override { delete plugin; }
  int supportsInterface(uint64_t iid) override { return interfaces.contains(iid); }
  const char *getName() override { return name; }

private:
  const char *name;
  uint64_t id;
  InterfaceSet interfaces;
};

// Puts desc at the head of the library's descriptor list (several types).
void addLibraryDesc(PluginDesc *desc);

// A descriptor of a several-type library that embeds its parameter
// description (Params, built by its own constructor) and joins the list.
template <class T, class Params>
class TypeDesc : public UserPluginDesc<T> {
public:
  TypeDesc(const char *typeName, uint64_t pluginId, std::initializer_list<uint64_t> supported)
      : UserPluginDesc<T>(typeName, pluginId, nullptr, supported) {
    this->setParamDesc(&params);
    addLibraryDesc(this);
  }

private:
  Params params;
};

// Builds descriptors in the order of its arguments, tears them down in reverse.
template <class... D>
struct DescChain {};
template <class Head, class... Tail>
struct DescChain<Head, Tail...> {
  Head head;
  DescChain<Tail...> tail;
};

} // namespace LumoSDK

#define LUMO_PLUGIN_LIBRARY(libName, libDescription, ...)                   \
  namespace {                                                               \
  ::LumoSDK::DescChain<__VA_ARGS__> lumoLibraryDescs;                       \
  ::LumoSDK::LibDesc lumoLibraryDesc(libName, libDescription);              \
  }                                                                         \
  static_assert(true, "")
