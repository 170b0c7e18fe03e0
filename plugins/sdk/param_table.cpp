// The parameter table's entries, their binding and what a member kind holds.
#include "plugins/sdk/param_table.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "lumo/parameter_list.h"
#include "lumo/plugin_list.h"
#include "plugins/sdk/params.h"
#include "utils/params/plugin_parameter.h"
#include "utils/params/texture_interfaces.h"

namespace LumoSDK {

using namespace LUtils;

// Keeps a plug-in type's parameters in two forms: the description that describe and addOutput
// extend, and recorded entries that say where in an instance each value goes. The table is filled
// while its descriptor is built: record appends an entry, and attachParam and startAt then refine
// the one appended last. For each new instance bind walks the entries, turns their places into
// addresses through at, registers these with the parameter list and has the list write the
// defaults.
static_assert(pluginParamType == paramtype_object, "the type code of plug-in links");

namespace {

struct Entry {
  std::string name;
  int index = -1;
  ParamKind kind = ParamKind::Param;
  ParamPlace member;
  // Set when a Param handle lies beside the member; bind then fills both.
  bool hasParam = false;
  ParamPlace param;
  // Turns the member's address into the interface that bind registers; read for Output entries
  // alone.
  ParamTable::OutputOf iface = nullptr;
  // bind reads the start value for Int entries alone.
  bool hasStart = false;
  int start = 0;
};

// A sub-object whose members are placed relative to what toBase returns for its address; its own
// place may lie in another group, so groups nest.
struct Group {
  ParamPlace place;
  ParamTable::BaseOf toBase;
};

} // namespace

struct ParamTable::Impl {
  std::vector<Entry> entries;
  std::vector<Group> groups;
};

// Made while a library loads, where a throw would end the process: without
// memory the table describes its parameters and binds none, which the table
// check of the build reports.
ParamTable::ParamTable() : impl(new (std::nothrow) Impl) {}

ParamTable::~ParamTable() { delete impl; }

// Gives 0 without impl, so code that has tested the count can use impl without a null test of its
// own.
int ParamTable::getNumEntries() const { return impl ? int(impl->entries.size()) : 0; }

LumoPluginParameter *Param::get() const { return list ? list->getParamByIndex(index) : nullptr; }

int ParamTable::describe(const char *name, const Shape &shape, const char *help, const char *hints) {
  const int type = shape.type;
  if (type == paramtype_object) return addParamPlugin(name, shape.interfaceId, shape.count, help, hints);
  if (!shape.emptyDefault) return addParam(name, type, shape.count, help, hints);
  // The numeric types convert the one element, the others ignore it: 0.75 becomes 0 for an int, 1
  // for a bool and stays 0.75 for a float.
  const double e = shape.hasElement ? shape.element : 0.0;
  switch (type) {
  case paramtype_int: return addParamInt(name, int(e), 0, help, hints);
  case paramtype_bool: return addParamBool(name, e != 0.0 ? 1 : 0, 0, help, hints);
  case paramtype_float: return addParamFloat(name, float(e), 0, help, hints);
  case paramtype_double: return addParamDouble(name, e, 0, help, hints);
  case paramtype_color: return addParamColor(name, Color(0.0f, 0.0f, 0.0f), 0, help, hints);
  case paramtype_acolor: return addParamAColor(name, AColor(0.0f, 0.0f, 0.0f, 0.0f), 0, help, hints);
  case paramtype_vector: return addParamVector(name, Vector(0.0f, 0.0f, 0.0f), 0, help, hints);
  case paramtype_string: return addParamString(name, "", 0, help, hints);
  // A type without a call of its own is described with count 0 and no default value.
  default: return addParam(name, type, 0, help, hints);
  }
}

// The kind names the texture interface offered, not ParamKind::Output; a kind outside the four
// cases is described as a transform output.
int ParamTable::addOutput(const char *name, ParamKind interfaceKind, const char *help, const char *hints) {
  switch (interfaceKind) {
  case ParamKind::Texture: return addOutputParamTexture(name, help, hints);
  case ParamKind::TextureFloat: return addOutputParamTextureFloat(name, help, hints);
  case ParamKind::TextureInt: return addOutputParamTextureInt(name, help, hints);
  case ParamKind::TextureVector: return addOutputParamTextureVector(name, help, hints);
  default: return addOutputParamTextureTransform(name, help, hints);
  }
}

// Entries keep the order of the calls. The i of getEntryName, getEntryKind and getEntryMember is
// that position, not the parameter index stored in the entry.
void ParamTable::record(int index, const char *name, ParamKind kind, ParamPlace member) {
  // Without memory for the entry the parameter stays described and unbound,
  // which the table check of the build reports.
  if (!impl) return;
  try {
    Entry e;
    // A std::string must not be built from null.
    e.name = name ? name : "";
    e.index = index;
    e.kind = kind;
    e.member = member;
    // A push_back that throws here leaves the vector as it was, so no half-filled entry remains.
    impl->entries.push_back(std::move(e));
  } catch (const std::bad_alloc &) {
  }
}

void ParamTable::recordOutput(int index, const char *name, ParamPlace member, OutputOf iface) {
  record(index, name, ParamKind::Output, member);
  // record may have added nothing, so the count and the kind of the last entry are tested before
  // iface is stored.
  if (getNumEntries() > 0 && impl->entries.back().kind == ParamKind::Output) impl->entries.back().iface = iface;
}

// Must follow the record of its own parameter, before another is recorded.
void ParamTable::attachParam(ParamPlace param) {
  if (getNumEntries() == 0) return;
  impl->entries.back().hasParam = true;
  impl->entries.back().param = param;
}

void ParamTable::startAt(int value) {
  if (getNumEntries() == 0) return;
  impl->entries.back().hasStart = true;
  impl->entries.back().start = value;
}

void ParamTable::setRange(int index, double min, double max, RangeRule rule) {
  if (index >= 0) setParamRange(index, min, max, rule);
}

// Returns the group's number counted from 1, the size after the push, because 0 in a ParamPlace
// means the object itself. A failure gives -1, which at answers with null.
int ParamTable::addGroup(ParamPlace place, BaseOf toBase) {
  if (!impl) return -1;
  try {
    impl->groups.push_back(Group{place, toBase});
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return int(impl->groups.size());
}

char *ParamTable::at(char *object, ParamPlace p) const {
  // A group that found no memory has no place: its entries stay unbound.
  if (p.group < 0 || !object) return nullptr;
  if (p.group > 0) {
    const Group &g = impl->groups[size_t(p.group - 1)];
    // Outer groups resolve first. With group 1 at offset 40 of the object and group 2 at offset 16
    // of group 1, a place of group 2, offset 8 takes object + 40 through group 1's toBase, adds
    // 16, goes through group 2's toBase and adds 8.
    object = at(object, g.place);
    if (!object) return nullptr;
    object = g.toBase(object);
  }
  return object + p.offset;
}

// Returns the sum of the entries' ok values. The list writes through the registered addresses at
// later cachings too, so the object must stay where it is while the list caches.
int ParamTable::bind(LumoParameterList *list, void *object) const {
  if (!list || !object || !impl) return 0;
  char *base = static_cast<char *>(object);
  int bound = 0;
  for (const Entry &e : impl->entries) {
    char *m = at(base, e.member);
    // A Param entry's member is itself the handle; other kinds have one only when attached.
    char *param = e.kind == ParamKind::Param ? m : e.hasParam ? at(base, e.param) : nullptr;
    // An entry whose member or attached handle has no address is skipped whole, so neither is set
    // up without the other.
    if (!m || (e.hasParam && !param)) continue;
    const char *name = e.name.c_str();
    int ok = 0;
    // The address is untyped, so the recorded kind alone picks the pointer type; it must match the
    // member's real type or the list writes the wrong type there.
    switch (e.kind) {
    case ParamKind::Int:
      if (e.hasStart) *reinterpret_cast<int *>(m) = e.start;
      ok = list->setParamCache(name, reinterpret_cast<int *>(m));
      break;
    case ParamKind::Float: ok = list->setParamCache(name, reinterpret_cast<float *>(m)); break;
    case ParamKind::Double: ok = list->setParamCache(name, reinterpret_cast<double *>(m)); break;
    case ParamKind::Color: ok = list->setParamCache(name, reinterpret_cast<Color *>(m)); break;
    case ParamKind::AColor: ok = list->setParamCache(name, reinterpret_cast<AColor *>(m)); break;
    case ParamKind::Vector: ok = list->setParamCache(name, reinterpret_cast<Vector *>(m)); break;
    case ParamKind::Matrix: ok = list->setParamCache(name, reinterpret_cast<Matrix *>(m)); break;
    case ParamKind::Transform: ok = list->setParamCache(name, reinterpret_cast<Transform *>(m)); break;
    case ParamKind::String: ok = list->setParamCache(name, reinterpret_cast<char **>(m)); break;
    case ParamKind::Plugin: ok = list->setParamCache(name, reinterpret_cast<PluginBase **>(m)); break;
    case ParamKind::PluginList: ok = list->setParamCache(name, reinterpret_cast<LumoPluginList *>(m)); break;
    case ParamKind::Texture: ok = list->setParamCache(name, reinterpret_cast<TextureInterface **>(m)); break;
    case ParamKind::TextureFloat: ok = list->setParamCache(name, reinterpret_cast<TextureFloatInterface **>(m)); break;
    case ParamKind::TextureInt: ok = list->setParamCache(name, reinterpret_cast<TextureIntInterface **>(m)); break;
    case ParamKind::TextureVector:
      ok = list->setParamCache(name, reinterpret_cast<TextureVectorInterface **>(m));
      break;
    case ParamKind::TextureTransform:
      ok = list->setParamCache(name, reinterpret_cast<TextureTransformInterface **>(m));
      break;
    // Nothing is cached for a bare handle; it counts as bound when its parameter has an index.
    case ParamKind::Param: ok = e.index >= 0; break;
    // The tests run left to right, so a null iface is not called.
    case ParamKind::Output: ok = e.index >= 0 && e.iface && list->setOutputParamCache(name, e.iface(m)); break;
    }
    // Filled even when ok is 0, since Param::get looks the parameter up by index and needs no
    // cached member.
    if (param) {
      Param *p = reinterpret_cast<Param *>(param);
      p->list = list;
      p->index = e.index;
    }
    bound += ok;
  }
  // Members start at their defaults, as they are at every later caching of
  // parameters that were never set.
  list->cacheParams(0.0);
  return bound;
}

// The text belongs to the entry and lives no longer than the table; null when i is out of range.
const char *ParamTable::getEntryName(int i) const {
  return i >= 0 && i < getNumEntries() ? impl->entries[size_t(i)].name.c_str() : nullptr;
}

int ParamTable::getEntryKind(int i) const {
  return i >= 0 && i < getNumEntries() ? int(impl->entries[size_t(i)].kind) : -1;
}

void *ParamTable::getEntryMember(int i, void *object) const {
  if (i < 0 || i >= getNumEntries()) return nullptr;
  return at(static_cast<char *>(object), impl->entries[size_t(i)].member);
}

// Tells whether a member of this kind can take a parameter of type code t; some kinds take a
// second type, as Int takes bool and Double takes float.
bool ParamTable::accepts(ParamKind kind, int t) {
  switch (kind) {
  case ParamKind::Int: return t == paramtype_int || t == paramtype_bool;
  case ParamKind::Float: return t == paramtype_float;
  case ParamKind::Double: return t == paramtype_double || t == paramtype_float;
  case ParamKind::Color: return t == paramtype_color;
  case ParamKind::AColor: return t == paramtype_acolor;
  case ParamKind::Vector: return t == paramtype_vector;
  case ParamKind::Matrix: return t == paramtype_matrix;
  case ParamKind::Transform: return t == paramtype_transform;
  case ParamKind::String: return t == paramtype_string;
  case ParamKind::Plugin:
  case ParamKind::PluginList: return t == paramtype_object;
  case ParamKind::Texture: return t == paramtype_texture;
  // A float input may be fed by a colour texture (the core reads its mean).
  case ParamKind::TextureFloat: return t == paramtype_texture_float || t == paramtype_texture;
  case ParamKind::TextureInt: return t == paramtype_texture_int;
  case ParamKind::TextureVector: return t == paramtype_texture_vector;
  case ParamKind::TextureTransform: return t == paramtype_texture_transform;
  // Relies on the order of the type codes: inputs lie below paramtype_output_texture, and the
  // outputs run from there to paramtype_output_texture_transform.
  case ParamKind::Param: return t < paramtype_output_texture;
  case ParamKind::Output: return t >= paramtype_output_texture && t <= paramtype_output_texture_transform;
  }
  return false;
}

} // namespace LumoSDK
