// ParamTable: the run-time table behind LumoSDK::Params<T> (params.h), at
// once a type's parameter description for the core and the list of members
// its instances bind; and ParamTableInterface, through which a descriptor
// shows its table to checks from outside the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumo/parameter_list_desc.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {
class LumoParameterList;
class Plugin;
} // namespace LUtils

namespace LumoSDK {

struct Shape;

// What a member is, which decides how it is bound.
enum class ParamKind : int {
  Int, // int and bool parameters
  Float,
  Double,
  Color,
  AColor,
  Vector,
  Matrix,
  Transform,
  String, // char*
  Plugin, // PluginBase*
  PluginList,
  Texture,
  TextureFloat,
  TextureInt,
  TextureVector,
  TextureTransform,
  Param,  // the parameter alone (LumoSDK::Param)
  Output, // an interface offered under the parameter's name
};

// Where a member lives: a byte offset into the object of a group (the
// instance itself is group 0; a base class part is a group of its own).
struct ParamPlace {
  int group = 0;
  std::ptrdiff_t offset = 0;
};

// Filled once by Params<T> while the library loads, read-only afterwards
// from any thread. Entries keep the order of the description; an entry whose
// name the description refused (empty, or already there) is kept, so that a
// check sees it.
class ParamTable : public LUtils::LumoParameterListDesc {
public:
  using OutputOf = LUtils::PluginInterface *(*)(char *member);
  using BaseOf = char *(*)(char *object);

  ParamTable();
  ~ParamTable() override;

  // For Params<T>: the descriptions the core has no single call for (a
  // parameter of a type code and count, with or without an empty default;
  // an output answering the interface of kind Texture .. TextureTransform).
  // The new index or -1, as the core's adds.
  int describe(const char *name, const Shape &shape, const char *help, const char *hints);
  int addOutput(const char *name, ParamKind interfaceKind, const char *help, const char *hints);
  // For Params<T>: an entry described under index (-1 when refused).
  void record(int index, const char *name, ParamKind kind, ParamPlace member);
  void recordOutput(int index, const char *name, ParamPlace member, OutputOf iface);
  // The last entry's Param part (Animated<V>), set when it is bound.
  void attachParam(ParamPlace param);
  // The value the last entry's int member holds from binding on, which
  // caching keeps while the parameter has no element (a list's default).
  void startAt(int value);
  // The range of the parameter described under index (-1: none, ignored).
  void setRange(int index, double min, double max, LUtils::RangeRule rule);
  // A base class part of the object in place, reached with toBase.
  int addGroup(ParamPlace place, BaseOf toBase);

  // Binds every entry to the members of object, the instance whose list it
  // is (an instance of the type the table was written for), then writes the
  // defaults into them. The number of entries bound.
  int bind(LUtils::LumoParameterList *list, void *object) const;

  int getNumEntries() const;
  const char *getEntryName(int i) const;
  // The kind as an int, -1 out of range.
  int getEntryKind(int i) const;
  // The member of entry i in object, or null out of range.
  void *getEntryMember(int i, void *object) const;

  // Whether a member of that kind can hold a parameter of that type code.
  static bool accepts(ParamKind kind, int paramType);

private:
  char *at(char *object, ParamPlace p) const;

  struct Impl;
  Impl *impl;
};

// The type code of plug-in links (paramtype_object), for the shapes of params.h.
constexpr int pluginParamType = 10;

// Asked of a descriptor built on a ParamTable (UserPluginDesc, TypeDesc).
constexpr uint64_t EXT_PARAM_TABLE = 0x77B1A7AB;

// The descriptor's table as a check reads it: entry names in order, their
// kinds (ParamKind) and where each entry's member is in an instance the
// descriptor made (bytes from the start of the instance's own type).
class ParamTableInterface : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_PARAM_TABLE; }
  virtual int getNumEntries() = 0;
  virtual const char *getEntryName(int i) = 0;
  virtual int getEntryKind(int i) = 0;
  virtual std::ptrdiff_t getEntryOffset(int i, LUtils::Plugin *instance) = 0;
  // The size of an instance, within which every member lies.
  virtual size_t getInstanceSize() = 0;
};

} // namespace LumoSDK
