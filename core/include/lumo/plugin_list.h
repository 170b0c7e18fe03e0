// LumoPluginList: the member type bound to a list of plug-in links; the core
// fills it when it caches a plug-in's parameters.
#pragma once

namespace LUtils {

class PluginBase;

// Entries are (plug-in, out name) pairs in the parameter's order; a null
// plug-in stays as a null entry. The list owns only its entry array; the core
// refills it at every caching, while no evaluation runs, and plug-ins read it
// from any thread in between.
class LumoPluginList {
public:
  LumoPluginList();
  ~LumoPluginList();
  LumoPluginList(const LumoPluginList &other);
  LumoPluginList &operator=(const LumoPluginList &other);

  int count() const { return num; }
  // Entry i, or null outside 0 .. count() - 1.
  PluginBase *get(int i) const { return i >= 0 && i < num ? entries[i].plugin : nullptr; }
  PluginBase *operator[](int i) const { return get(i); }
  // The out name stored with entry i (not owned), or null.
  const char *getOutName(int i) const { return i >= 0 && i < num ? entries[i].outName : nullptr; }

  void clear();
  // Appends an entry; false when memory runs out (the list is unchanged).
  bool append(PluginBase *plugin, const char *outName = nullptr);

private:
  struct Entry {
    PluginBase *plugin;
    const char *outName;
  };
  Entry *entries = nullptr;
  int num = 0;
  int cap = 0;
};

} // namespace LUtils
