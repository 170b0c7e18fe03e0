// Plugin: instance name and the type queries through the descriptor.
#include "utils/plugin/plugin.h"

#include <cstring>

#include "utils/plugin/plugin_desc.h"

namespace LUtils {

Plugin::~Plugin() { delete[] name; }

void Plugin::setName(const char *newName) {
  if (!newName) newName = "";
  size_t n = strlen(newName) + 1;
  char *copy = new char[n];
  memcpy(copy, newName, n);
  delete[] name;
  name = copy;
}

const char *Plugin::getTypeName() {
  PluginDesc *desc = getPluginDesc();
  return desc ? desc->getName() : nullptr;
}

uint64_t Plugin::getTypeID() {
  PluginDesc *desc = getPluginDesc();
  return desc ? desc->getPluginID() : 0;
}

} // namespace LUtils
