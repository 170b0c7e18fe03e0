// Library descriptor bodies.
#include "plugins/sdk/lib_desc.h"

#include "plugins/sdk/library_statics.h"

namespace LumoSDK {

// Publishes the library descriptor that getLibDesc returns and enumerates either its single type
// or the library's shared list, whose nodes the several-type form frees when it goes.
LibDesc::LibDesc(PluginDesc *desc, const char *descr) : single(desc), name(nullptr), description(descr) {
  setLibraryDesc(this);
}

LibDesc::LibDesc(const char *libName, const char *descr) : single(nullptr), name(libName), description(descr) {
  setLibraryDesc(this);
}

LibDesc::~LibDesc() {
  if (!single) freeLibraryDescList();
  // A descriptor built later may have taken the place, so only the one still published clears it.
  if (getLibraryDesc() == this) setLibraryDesc(nullptr);
}

const char *LibDesc::getName() { return single ? single->getName() : name; }

int LibDesc::enumPluginDescs(LUtils::EnumPluginDescCallback *cb) {
  if (single) {
    if (cb) cb->call(single);
    return 1;
  }
  if (!cb) return libraryDescCount();
  int visited = 0;
  for (const DescNode *n = libraryDescList(); n; n = n->next) {
    visited++;
    if (!cb->call(n->desc)) break;
  }
  return visited;
}

} // namespace LumoSDK
