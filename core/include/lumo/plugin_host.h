// The render host: the object the plug-in manager hands to descriptors on
// attach, which keeps every registered plug-in type with its parameter
// description.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_base.h"
#include "utils/plugin/plugin_host.h"

namespace LUtils {

class PluginDesc;
class LumoParameterListDesc;

// What a descriptor sees of its host. Slot 5 registers and slot 6 removes a
// descriptor, slot 7 stores a type's parameter description (the operations
// keep this order after PluginBase's five).
class PluginHost : public PluginBase {
public:
  // 1 when desc was registered (again), 0 when it cannot be.
  virtual int registerPluginDesc(PluginDesc *desc) = 0;
  // 1 when desc was registered and is now removed, else 0.
  virtual int unregisterPluginDesc(PluginDesc *desc) = 0;
  // Stores params as the parameter description of desc's type; called by
  // LumoParameterListDesc::registerParameters. 1, or 0 for a null desc.
  virtual int setParameterDesc(PluginDesc *desc, LumoParameterListDesc *params) = 0;
};

// The core's host: a table of plug-in type id -> descriptor and one of type
// id -> parameter description. Callers may construct one and pass it to the plug-in manager;
// the manager and the core call it from one thread at a time and it takes no
// lock. It owns neither the descriptors nor the descriptions.
class LumoPluginHost : public PluginHost {
public:
  LumoPluginHost();
  ~LumoPluginHost() override;
  LumoPluginHost(const LumoPluginHost &) = delete;
  LumoPluginHost &operator=(const LumoPluginHost &) = delete;

  // A second registration of the same type id replaces the entry's descriptor.
  int registerPluginDesc(PluginDesc *desc) override;
  // Removes the descriptor's entry. The parameter description registered for
  // its type stays until a new registerParameters replaces it.
  int unregisterPluginDesc(PluginDesc *desc) override;

  int setParameterDesc(PluginDesc *desc, LumoParameterListDesc *params) override;

  int getNumPluginDescs() const;
  // Entry i in registration order (0 .. getNumPluginDescs() - 1), else null.
  PluginDesc *getPluginDesc(int i) const;
  // The descriptor registered for a type id, or null.
  PluginDesc *findPluginDesc(uint64_t pluginId) const;
  // The descriptor registered under a type name, or null.
  PluginDesc *findPluginDesc(const char *typeName) const;
  // The parameter description of a type, or null when the type is unknown or
  // registered none.
  LumoParameterListDesc *getParameterDesc(uint64_t pluginId) const;

private:
  struct Impl;
  Impl *impl;
};

} // namespace LUtils
