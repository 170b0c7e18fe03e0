// Named plug-in references as a nested list parameter.
#include "scenemodel/params/def_plugin_pair_list_param.h"

#include "utils/system/ascii_text.h"

namespace TmkLumoCore {

// Keeps named plug-in pointers and lets a reader step into one pair at a time. openList and
// closeList move a level counter, and the getters answer only at level 1, so opens and closes must
// be paired.
DefPluginPairListParam::DefPluginPairListParam(const char *name) : name_(name ? name : "") {}

void DefPluginPairListParam::add(const std::string &name, LUtils::PluginBase *plugin) {
  pairs_.emplace_back(name, plugin);
}

LUtils::PluginBase *DefPluginPairListParam::find(const std::string &name) const {
  // Duplicate names are accepted by add, and the earliest one wins. A null result can also mean
  // that the matching pair holds a null plug-in.
  for (const Pair &p : pairs_)
    if (LUtils::equalsNoCase(p.first.c_str(), name.c_str())) return p.second;
  return nullptr;
}

const DefPluginPairListParam::Pair *DefPluginPairListParam::get(int i) const {
  // The pointer goes into the vector's storage, so a later add may invalidate it.
  return i >= 0 && size_t(i) < pairs_.size() ? &pairs_[size_t(i)] : nullptr;
}

int DefPluginPairListParam::getCount(double) {
  if (level_ == 0) return int(pairs_.size());
  return level_ == 1 ? 2 : -1;
}

int DefPluginPairListParam::openList(int i) {
  int result = 0;
  if (level_ == 0) {
    // Stored unchecked; pairOpen tests the range when a part is read.
    openIndex_ = i;
    result = 1;
  }
  ++level_;
  return result;
}

void DefPluginPairListParam::closeList(int) { --level_; }

const char *DefPluginPairListParam::getString(int i, double) {
  return i == 0 && pairOpen() ? pairs_[size_t(openIndex_)].first.c_str() : nullptr;
}

LUtils::PluginBase *DefPluginPairListParam::getObject(int i, double, const char **) {
  return i == 1 && pairOpen() ? pairs_[size_t(openIndex_)].second : nullptr;
}

LUtils::LumoParameterType DefPluginPairListParam::getType(int i, double) {
  // At the top level each item is itself a list of two parts, whatever i is.
  if (level_ == 0) return LUtils::paramtype_list;
  if (level_ == 1) {
    if (i == 0) return LUtils::paramtype_string;
    if (i == 1) return LUtils::paramtype_object;
  }
  return LUtils::paramtype_unspecified;
}

} // namespace TmkLumoCore
