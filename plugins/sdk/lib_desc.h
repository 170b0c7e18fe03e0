// The descriptor glue of a plug-in library: the library descriptor that
// getLibDesc returns and the descriptor templates of its plug-in types.
//
// Every library registers its types one way, in one source file: a
// descriptor per type, a LumoSDK::TypeDesc<Type> that holds the type's
// parameter table, filled by Type::params (params.h),
//
//   struct MyTypeDesc : LumoSDK::TypeDesc<MyType> {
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
// its parameter table.
//
// The descriptor of one type, LibDesc(desc, description) over a
// UserPluginDesc and a parameter table (or a description) of its own, is the
// glue these are built on; the SDK's tests build their fixtures with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "lumo/lumo_plugin.h"
#include "lumo/parameter_list_desc.h"
#include "plugins/sdk/interface_set.h"
#include "plugins/sdk/param_table.h"
#include "plugins/sdk/params.h"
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
// the memory is freed and the exception goes on to the caller. With a
// parameter table, each new instance has its members bound and set to their
// defaults before it is handed out (null when it got no parameter list), and
// the descriptor answers EXT_PARAM_TABLE.
template <class T> class UserPluginDesc : public LumoPluginDesc {
public:
  UserPluginDesc(const char *typeName, uint64_t pluginId, LumoParameterListDesc *params,
                 std::initializer_list<uint64_t> supported)
      : LumoPluginDesc(params), name(typeName), id(pluginId), interfaces(supported) {}
  UserPluginDesc(const char *typeName, uint64_t pluginId, ParamTable *params, std::initializer_list<uint64_t> supported)
      : UserPluginDesc(typeName, pluginId, static_cast<LumoParameterListDesc *>(params), supported) {
    table = params;
  }
  UserPluginDesc(const char *typeName, uint64_t pluginId, std::nullptr_t, std::initializer_list<uint64_t> supported)
      : UserPluginDesc(typeName, pluginId, static_cast<LumoParameterListDesc *>(nullptr), supported) {}

  uint64_t getPluginID() override { return id; }
  Plugin *newPlugin(PluginHost *) override {
    T *plugin = new T(this);
    if (table) {
      // Without a list the members would never be written.
      if (!plugin->getParameterList() && table->getNumEntries() > 0) {
        delete plugin;
        return nullptr;
      }
      table->bind(plugin->getParameterList(), plugin);
    }
    return plugin;
  }
  void deletePlugin(Plugin *plugin) override { delete plugin; }
  int supportsInterface(uint64_t iid) override { return interfaces.contains(iid); }
  const char *getName() override { return name; }
  LUtils::PluginInterface *newInterface(uint64_t iid) override {
    if (iid == EXT_PARAM_TABLE && table) return &report;
    return LumoPluginDesc::newInterface(iid);
  }

protected:
  void setParamTable(ParamTable *params) {
    table = params;
    this->setParamDesc(params);
  }

private:
  struct Report : ParamTableInterface {
    explicit Report(UserPluginDesc *d) : desc(d) {}
    LUtils::PluginBase *getPlugin() override { return desc; }
    int getNumEntries() override { return desc->table->getNumEntries(); }
    const char *getEntryName(int i) override { return desc->table->getEntryName(i); }
    int getEntryKind(int i) override { return desc->table->getEntryKind(i); }
    std::ptrdiff_t getEntryOffset(int i, Plugin *instance) override {
      T *object = static_cast<T *>(instance);
      void *member = object ? desc->table->getEntryMember(i, object) : nullptr;
      return member ? static_cast<char *>(member) - reinterpret_cast<char *>(object) : -1;
    }
    size_t getInstanceSize() override { return sizeof(T); }
    UserPluginDesc *desc;
  };

  const char *name;
  uint64_t id;
  InterfaceSet interfaces;
  ParamTable *table = nullptr;
  Report report{this};
};

// The parameter table of T, filled by T::params (its own, or its base's).
template <class T> struct TableOf : ParamTable {
  TableOf() { T::params(Params<T>(*this)); }
};

// Puts desc at the head of the library's descriptor list (several types).
void addLibraryDesc(PluginDesc *desc);

// A descriptor that holds its type's parameter table (or, for a Table that
// is a plain description, that description) and joins the library's list.
template <class T, class Table = TableOf<T>> class TypeDesc : public UserPluginDesc<T> {
public:
  TypeDesc(const char *typeName, uint64_t pluginId, std::initializer_list<uint64_t> supported)
      : UserPluginDesc<T>(typeName, pluginId, nullptr, supported) {
    if constexpr (std::is_base_of_v<ParamTable, Table>) this->setParamTable(&params);
    else this->setParamDesc(&params);
    addLibraryDesc(this);
  }

private:
  Table params;
};

// Builds descriptors in the order of its arguments, tears them down in reverse.
template <class... D> struct DescChain {};
template <class Head, class... Tail> struct DescChain<Head, Tail...> {
  Head head;
  DescChain<Tail...> tail;
};

} // namespace LumoSDK

#define LUMO_PLUGIN_LIBRARY(libName, libDescription, ...)                                                              \
  namespace {                                                                                                          \
  ::LumoSDK::DescChain<__VA_ARGS__> lumoLibraryDescs;                                                                  \
  ::LumoSDK::LibDesc lumoLibraryDesc(libName, libDescription);                                                         \
  }                                                                                                                    \
  static_assert(true, "")
