// The core's render host: the table of attached plug-in types.
#include "lumo/plugin_host.h"

#include <cstring>
#include <new>
#include <vector>

#include "utils/plugin/plugin_desc.h"

namespace LUtils {

// Holds two tables in order of registration, plug-in descriptions and parameter lists, both
// searched from the front by plug-in id. The tables are independent: parameters may be set before
// their description is registered, and they stay when it is unregistered. Only pointers are kept
// and the objects are not deleted here, so they must outlive their entries.
struct LumoPluginHost::Impl {
  std::vector<PluginDesc *> descs;
  struct ParamEntry {
    uint64_t pluginId;
    LumoParameterListDesc *params;
  };
  std::vector<ParamEntry> params;
};

LumoPluginHost::LumoPluginHost() : impl(new Impl) {}

LumoPluginHost::~LumoPluginHost() { delete impl; }

int LumoPluginHost::registerPluginDesc(PluginDesc *desc) {
  if (!desc) return 0;
  uint64_t id = desc->getPluginID();
  try {
    // A description with a known id takes over the old one's slot, so indices and count stay as
    // they were.
    for (PluginDesc *&d : impl->descs)
      if (d->getPluginID() == id) {
        d = desc;
        return 1;
      }
    impl->descs.push_back(desc);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}

int LumoPluginHost::unregisterPluginDesc(PluginDesc *desc) {
  // Matches the pointer, not the id: a description that was since replaced is not found and gives
  // 0. Erasing moves later entries down one index.
  for (size_t i = 0; i < impl->descs.size(); i++)
    if (impl->descs[i] == desc) {
      impl->descs.erase(impl->descs.begin() + long(i));
      return 1;
    }
  return 0;
}

int LumoPluginHost::setParameterDesc(PluginDesc *desc, LumoParameterListDesc *params) {
  if (!desc) return 0;
  uint64_t id = desc->getPluginID();
  try {
    for (Impl::ParamEntry &e : impl->params)
      if (e.pluginId == id) {
        // Null is stored like any other value; getParameterDesc then answers as if there were no
        // entry.
        e.params = params;
        return 1;
      }
    impl->params.push_back({id, params});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}

int LumoPluginHost::getNumPluginDescs() const { return int(impl->descs.size()); }

PluginDesc *LumoPluginHost::getPluginDesc(int i) const {
  return i >= 0 && size_t(i) < impl->descs.size() ? impl->descs[size_t(i)] : nullptr;
}

PluginDesc *LumoPluginHost::findPluginDesc(uint64_t pluginId) const {
  for (PluginDesc *d : impl->descs)
    if (d->getPluginID() == pluginId) return d;
  return nullptr;
}

PluginDesc *LumoPluginHost::findPluginDesc(const char *typeName) const {
  if (!typeName) return nullptr;
  for (PluginDesc *d : impl->descs) {
    const char *n = d->getName();
    // Descriptions without a name are skipped, as strcmp needs two strings.
    if (n && std::strcmp(n, typeName) == 0) return d;
  }
  return nullptr;
}

LumoParameterListDesc *LumoPluginHost::getParameterDesc(uint64_t pluginId) const {
  for (const Impl::ParamEntry &e : impl->params)
    if (e.pluginId == pluginId) return e.params;
  return nullptr;
}

} // namespace LUtils
