// LumoParameterListDesc: the parameter table of a plug-in type.
#include "lumo/parameter_list_desc.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/src/params/default_values.h"
#include "lumo/parameter_list.h"
#include "lumo/plugin_host.h"

namespace LUtils {

namespace {

// Help and hint texts keep null apart from "".
struct OptionalText {
  // Starts false, so a text that was never set reads back as null rather than "".
  bool present = false;
  std::string text;
  // Keeps a copy, so the caller's buffer may go away afterwards. A null leaves present false,
  // while "" sets it with an empty text.
  void set(const char *s) {
    present = s != nullptr;
    if (s) text = s;
  }
  // The pointer leads into this object's own string and lasts only as long as the entry does.
  const char *get() const { return present ? text.c_str() : nullptr; }
};

// One row of the table. The initial values describe a parameter without help, hints, default or
// range, and add() overwrites what its caller supplies.
struct ParamEntry {
  std::string name;
  int type = paramtype_unspecified;
  int count = -1;
  OptionalText help;
  OptionalText hints;
  uint64_t interfaceId = 0;
  bool output = false;
  bool inputFile = false;
  // Owned by the entry. Null means that the parameter was declared without a default, as plug-in
  // and output parameters are.
  std::unique_ptr<LumoPluginParameter> def;
  // Tells whether range holds anything: the 0 to 0 below is only a filler until setParamRange()
  // succeeds.
  bool ranged = false;
  ParamRange range{0.0, 0.0, RangeRule::Clamp};
};

} // namespace

// Rows stand in the order they were added, and a row's position is the index that the add methods
// return and the getters take. Nothing here removes or reorders rows, so an index stays valid for
// the life of the table.
struct LumoParameterListDesc::Impl {
  // Entries never move: default objects keep a pointer to their entry's name.
  std::vector<std::unique_ptr<ParamEntry>> params;
  // Gives null for an index outside the table, which is how the getters tolerate any int. The sign
  // is tested before the cast because -1 as size_t would be a huge number.
  const ParamEntry *at(int i) const { return i >= 0 && size_t(i) < params.size() ? params[size_t(i)].get() : nullptr; }
};

LumoParameterListDesc::LumoParameterListDesc() : impl(new Impl) {}

// Frees the entries along with their names, texts and default objects, so pointers obtained from
// the getters end here.
LumoParameterListDesc::~LumoParameterListDesc() { delete impl; }

// All the typed add methods end up here. Returns the new row's index, or -1 when the name is null,
// empty or already taken, or when memory runs out; a failed call leaves the table as it was.
int LumoParameterListDesc::add(const char *name, int type, int count, const char *help, const char *hints,
                               LumoPluginParameter *def, uint64_t interfaceId, bool output) {
  // The default was made by the caller for this entry; it is adopted or freed.
  std::unique_ptr<LumoPluginParameter> owned(def);
  // Returning here frees the default through owned, so a caller must not touch def again after a
  // refused call.
  if (!name || !*name || findParam(name) >= 0) return -1;
  try {
    std::unique_ptr<ParamEntry> e(new ParamEntry);
    e->name = name;
    e->type = type;
    // Every negative count is stored as -1: -5 becomes -1, while 0 and 3 stay as they are.
    e->count = count < -1 ? -1 : count;
    e->help.set(help);
    e->hints.set(hints);
    e->interfaceId = interfaceId;
    e->output = output;
    // From here the entry owns the default. If push_back throws, e is still holding both and frees
    // them on the way out.
    e->def = std::move(owned);
    impl->params.push_back(std::move(e));
  } catch (const std::bad_alloc &) {
    return -1;
  }
  // The row was appended last, so its index is the size less one: the third parameter gets 2.
  return int(impl->params.size()) - 1;
}

// Builds the default object against the name the entry will keep: the entry
// is created first (without a default) and then given it.
#define LUMO_ADD_WITH_DEFAULT(type, makeDefault)                                                                       \
  int i = add(name, type, count, help, hints, nullptr, 0, false);                                                      \
  if (i < 0) return -1;                                                                                                \
  ParamEntry &e = *impl->params[size_t(i)];                                                                            \
  e.def.reset(makeDefault(e.name.c_str(), value, e.count));                                                            \
  return i

// Takes the type code unchecked and stores no default, so getParamDefault() gives null for such a
// row.
int LumoParameterListDesc::addParam(const char *name, int typeCode, int count, const char *help, const char *hints) {
  return add(name, typeCode, count, help, hints, nullptr, 0, false);
}

int LumoParameterListDesc::addParamBool(const char *name, int value, int count, const char *help, const char *hints) {
  // The macro picks up name, value, count, help and hints by those very names, so the parameters
  // can't be renamed alone, and it does its own return. The default is built from e.count, the
  // adjusted count: a call with -7 builds it with -1. A refused name returns -1 before any default
  // is made.
  LUMO_ADD_WITH_DEFAULT(paramtype_bool, newBoolDefault);
}

int LumoParameterListDesc::addParamInt(const char *name, int value, int count, const char *help, const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_int, newIntDefault);
}

int LumoParameterListDesc::addParamFloat(const char *name, float value, int count, const char *help,
                                         const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_float, newFloatDefault);
}

int LumoParameterListDesc::addParamDouble(const char *name, double value, int count, const char *help,
                                          const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_double, newDoubleDefault);
}

int LumoParameterListDesc::addParamColor(const char *name, const Color &value, int count, const char *help,
                                         const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_color, newColorDefault);
}

int LumoParameterListDesc::addParamAColor(const char *name, const AColor &value, int count, const char *help,
                                          const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_acolor, newAColorDefault);
}

int LumoParameterListDesc::addParamVector(const char *name, const Vector &value, int count, const char *help,
                                          const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_vector, newVectorDefault);
}

int LumoParameterListDesc::addParamMatrix(const char *name, const Matrix &value, int count, const char *help,
                                          const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_matrix, newMatrixDefault);
}

int LumoParameterListDesc::addParamTransform(const char *name, const Transform &value, int count, const char *help,
                                             const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_transform, newTransformDefault);
}

int LumoParameterListDesc::addParamString(const char *name, const char *value, int count, const char *help,
                                          const char *hints) {
  LUMO_ADD_WITH_DEFAULT(paramtype_string, newStringDefault);
}

int LumoParameterListDesc::addParamPlugin(const char *name, uint64_t interfaceId, int count, const char *help,
                                          const char *hints) {
  // The interface id is kept with the row for getParamInterfaceId(); the other add methods here
  // pass 0. No default can be given this way.
  return add(name, paramtype_object, count, help, hints, nullptr, interfaceId, false);
}

int LumoParameterListDesc::addParamTexture(const char *name, int count, const char *help, const char *hints) {
  return add(name, paramtype_texture, count, help, hints, nullptr, 0, false);
}

int LumoParameterListDesc::addParamTexture(const char *name, const AColor &value, int count, const char *help,
                                           const char *hints) {
  // The row is typed as a texture although its default comes from the same builder as a colour
  // parameter's, so code that reads the default must not infer its kind from getParamType().
  LUMO_ADD_WITH_DEFAULT(paramtype_texture, newAColorDefault);
}

int LumoParameterListDesc::addParamTextureFloat(const char *name, int count, const char *help, const char *hints) {
  return add(name, paramtype_texture_float, count, help, hints, nullptr, 0, false);
}

int LumoParameterListDesc::addParamTextureFloat(const char *name, float value, int count, const char *help,
                                                const char *hints) {
  // As with colour textures, the row's type is the texture one while the default is built as a
  // plain float.
  LUMO_ADD_WITH_DEFAULT(paramtype_texture_float, newFloatDefault);
}

int LumoParameterListDesc::addParamTextureInt(const char *name, int count, const char *help, const char *hints) {
  return add(name, paramtype_texture_int, count, help, hints, nullptr, 0, false);
}

int LumoParameterListDesc::addParamTextureVector(const char *name, int count, const char *help, const char *hints) {
  return add(name, paramtype_texture_vector, count, help, hints, nullptr, 0, false);
}

int LumoParameterListDesc::addParamTextureTransform(const char *name, int count, const char *help, const char *hints) {
  return add(name, paramtype_texture_transform, count, help, hints, nullptr, 0, false);
}

int LumoParameterListDesc::addOutputParamTexture(const char *name, const char *help, const char *hints) {
  // Output parameters take no count from the caller: it is fixed at -1, and the last argument
  // makes isOutputParam() true for the row.
  return add(name, paramtype_output_texture, -1, help, hints, nullptr, 0, true);
}

int LumoParameterListDesc::addOutputParamTextureFloat(const char *name, const char *help, const char *hints) {
  return add(name, paramtype_output_texture_float, -1, help, hints, nullptr, 0, true);
}

int LumoParameterListDesc::addOutputParamTextureVector(const char *name, const char *help, const char *hints) {
  return add(name, paramtype_output_texture_vector, -1, help, hints, nullptr, 0, true);
}

int LumoParameterListDesc::addOutputParamTextureInt(const char *name, const char *help, const char *hints) {
  return add(name, paramtype_output_texture_int, -1, help, hints, nullptr, 0, true);
}

int LumoParameterListDesc::addOutputParamTextureTransform(const char *name, const char *help, const char *hints) {
  return add(name, paramtype_output_texture_transform, -1, help, hints, nullptr, 0, true);
}

int LumoParameterListDesc::getNumParams() const { return int(impl->params.size()); }

// A linear search by exact, case-sensitive name. Because add() asks here first and refuses
// duplicates, the first match is the only one. Null gives -1, as an unknown name does.
int LumoParameterListDesc::findParam(const char *name) const {
  if (!name) return -1;
  for (size_t i = 0; i < impl->params.size(); i++)
    if (impl->params[i]->name == name) return int(i);
  return -1;
}

const char *LumoParameterListDesc::getParamName(int i) const {
  const ParamEntry *e = impl->at(i);
  // The text belongs to the entry and stays put while the table grows, so the pointer holds until
  // the table is destroyed.
  return e ? e->name.c_str() : nullptr;
}

int LumoParameterListDesc::getParamType(int i) const {
  const ParamEntry *e = impl->at(i);
  return e ? e->type : paramtype_unspecified;
}

int LumoParameterListDesc::getParamCount(int i) const {
  const ParamEntry *e = impl->at(i);
  // A bad index gives -1, which is also a count that a real row may hold, so the result can't be
  // used to test an index.
  return e ? e->count : -1;
}

LumoPluginParameter *LumoParameterListDesc::getParamDefault(int i) const {
  const ParamEntry *e = impl->at(i);
  // Lent, not handed over: the entry still owns the object and the caller must not delete it. Null
  // stands for a bad index as well as for a row without a default.
  return e ? e->def.get() : nullptr;
}

const char *LumoParameterListDesc::getParamHelp(int i) const {
  const ParamEntry *e = impl->at(i);
  return e ? e->help.get() : nullptr;
}

const char *LumoParameterListDesc::getParamHints(int i) const {
  const ParamEntry *e = impl->at(i);
  return e ? e->hints.get() : nullptr;
}

uint64_t LumoParameterListDesc::getParamInterfaceId(int i) const {
  const ParamEntry *e = impl->at(i);
  return e ? e->interfaceId : 0;
}

bool LumoParameterListDesc::isOutputParam(int i) const {
  const ParamEntry *e = impl->at(i);
  return e && e->output;
}

// Silently does nothing for a bad index or a parameter that isn't a string. Once set, the mark is
// not taken back by anything here.
void LumoParameterListDesc::markInputFile(int i) {
  if (i >= 0 && size_t(i) < impl->params.size() && impl->params[size_t(i)]->type == paramtype_string)
    impl->params[size_t(i)]->inputFile = true;
}

bool LumoParameterListDesc::isInputFile(int i) const {
  const ParamEntry *e = impl->at(i);
  return e && e->inputFile;
}

int LumoParameterListDesc::setParamRange(int i, double min, double max, RangeRule rule) {
  // Written as !(min <= max) rather than min > max so that a NaN bound is refused too. Equal
  // bounds pass; 5 to 1 does not.
  if (i < 0 || size_t(i) >= impl->params.size() || !(min <= max)) return 0;
  ParamEntry &e = *impl->params[size_t(i)];
  // Only plain numbers carry a range; a float texture is refused even when it has a float default.
  if (e.type != paramtype_int && e.type != paramtype_float && e.type != paramtype_double) return 0;
  // A second successful call replaces the earlier range and rule.
  e.ranged = true;
  e.range = ParamRange{min, max, rule};
  return 1;
}

// On false the caller's range is left untouched, so it must not be read unless the call succeeds.
bool LumoParameterListDesc::getParamRange(int i, ParamRange &range) const {
  const ParamEntry *e = impl->at(i);
  if (!e || !e->ranged) return false;
  range = e->range;
  return true;
}

// Running out of memory gives null instead of an exception, so callers have to test the result.
// The list is to be released through deleteParameterList().
LumoParameterList *LumoParameterListDesc::newParameterList() {
  try {
    return new LumoParameterList(this);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Counterpart of newParameterList(), which keeps the new and the delete of a list in the same
// library. Null is harmless.
void LumoParameterListDesc::deleteParameterList(LumoParameterList *list) { delete list; }

// Returns 0 without calling the host when either pointer is null, otherwise whatever the host
// answers.
int LumoParameterListDesc::registerParameters(PluginHost *host, PluginDesc *desc) {
  if (!host || !desc) return 0;
  return host->setParameterDesc(desc, this);
}

} // namespace LUtils
