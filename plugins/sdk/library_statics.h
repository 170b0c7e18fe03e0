// The library-wide statics of the descriptor glue: the library descriptor
// getLibDesc returns and the list of a several-type library's descriptors.
// Each plug-in library has its own copy.
#pragma once

#include "utils/plugin/plugin_desc.h"
#include "utils/plugin/plugin_lib_desc.h"

namespace LumoSDK {

struct DescNode {
  LUtils::PluginDesc *desc;
  DescNode *next;
};

void setLibraryDesc(LUtils::PluginLibDesc *lib);
LUtils::PluginLibDesc *getLibraryDesc();
const DescNode *libraryDescList();
int libraryDescCount();
void freeLibraryDescList();

} // namespace LumoSDK
