// Plugin: a plug-in instance with an instance id (given by the plug-in
// manager) and an instance name.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_base.h"

namespace LUtils {

class PluginDesc;

// Created and deleted only by its descriptor (PluginDesc::newPlugin and
// deletePlugin). Virtual operations keep this order after PluginBase's.
class Plugin : public PluginBase {
public:
  Plugin() = default;
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;
  ~Plugin() override;
  // The descriptor that created this plug-in; null in the base.
  virtual PluginDesc *getPluginDesc() { return nullptr; }
  // Replaces the name by a copy of name (not null).
  virtual void setName(const char *name);

  uint64_t getInstanceId() const { return instanceId; }
  // Set by the plug-in manager.
  void setInstanceId(uint64_t id) { instanceId = id; }
  const char *getName() const { return name; }
  // The descriptor's name and id; null and 0 without a descriptor.
  const char *getTypeName();
  uint64_t getTypeID();

private:
  uint64_t instanceId = 0;
  char *name = nullptr;
};

} // namespace LUtils
