// LumoPluginList storage. Out of line so that the entry array is always
// allocated and freed by the core, whichever library holds the member.
#include "lumo/plugin_list.h"

#include <cstdlib>
#include <cstring>

namespace LUtils {

LumoPluginList::LumoPluginList() = default;

LumoPluginList::~LumoPluginList() { std::free(entries); }

LumoPluginList::LumoPluginList(const LumoPluginList &other) { *this = other; }

LumoPluginList &LumoPluginList::operator=(const LumoPluginList &other) {
  if (this == &other) return *this;
  clear();
  for (int i = 0; i < other.num; i++)
    if (!append(other.entries[i].plugin, other.entries[i].outName)) break;
  return *this;
}

void LumoPluginList::clear() { num = 0; }

bool LumoPluginList::append(PluginBase *plugin, const char *outName) {
  if (num == cap) {
    int fresh = cap ? cap * 2 : 8;
    void *p = std::realloc(entries, size_t(fresh) * sizeof(Entry));
    if (!p) return false;
    entries = static_cast<Entry *>(p);
    cap = fresh;
  }
  entries[num++] = Entry{plugin, outName};
  return true;
}

} // namespace LUtils
