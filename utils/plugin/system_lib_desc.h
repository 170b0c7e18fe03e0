// SystemLibDesc: the built-in library ("SystemLib") in which the plug-in
// manager keeps the descriptors registered in code.
#pragma once

#include "utils/containers/table.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/plugin/plugin_lib_desc.h"

namespace LUtils {

class SystemLibDesc : public PluginLibDesc {
public:
  const char *getName() override { return "SystemLib"; }
  const char *getDescription() override { return "System plugins"; }
  // Null cb: the number of descriptors. Otherwise calls cb in index order and
  // returns the index at which it returned 0, or the count.
  int enumPluginDescs(EnumPluginDescCallback *cb) override;

  // Appends desc.
  void add(PluginDesc *desc) { descs.append(desc); }
  // Removes desc, moving the last element into its place; false when absent.
  bool remove(PluginDesc *desc);
  // Index of desc (searched from the end), or -1.
  int find(PluginDesc *desc) const;
  int count() const { return descs.count(); }
  PluginDesc *item(int i) const { return *descs.item(i); }
  void freeMem() { descs.freeMem(); }

private:
  Table<PluginDesc *> descs{100};
};

} // namespace LUtils
