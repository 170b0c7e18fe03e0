// getLibDesc and the descriptor list, linked into every plug-in library.
#include "plugins/sdk/library_statics.h"

#include "plugins/sdk/lib_desc.h"

namespace LumoSDK {

namespace {

// Static storage without constructors, so descriptors built in any file's
// static set-up find them ready.
LUtils::PluginLibDesc *libraryDesc = nullptr;
DescNode *descList = nullptr;
int descCount = 0;

} // namespace

void setLibraryDesc(LUtils::PluginLibDesc *lib) { libraryDesc = lib; }
LUtils::PluginLibDesc *getLibraryDesc() { return libraryDesc; }
const DescNode *libraryDescList() { return descList; }
int libraryDescCount() { return descCount; }

void addLibraryDesc(LUtils::PluginDesc *desc) {
  // Allocated with this library's operator new, freed by the LibDesc.
  descList = new DescNode{desc, descList};
  descCount++;
}

void freeLibraryDescList() {
  while (descList) {
    DescNode *n = descList;
    descList = n->next;
    delete n;
  }
  descCount = 0;
}

} // namespace LumoSDK

// The library's one export. Weak, so that a library which writes its own
// getLibDesc keeps it.
extern "C" __attribute__((visibility("default"), weak)) LUtils::PluginLibDesc *getLibDesc() {
  return LumoSDK::getLibraryDesc();
}
