// The interface sets of descriptors.
#include "plugins/sdk/interface_set.h"

namespace LumoSDK {

// Copies the ids into a fixed array, dropping those past the eighth, and answers membership by a
// linear scan.
InterfaceSet::InterfaceSet(std::initializer_list<uint64_t> list) : ids{}, num(0) {
  for (uint64_t id : list)
    if (num < maxIds) ids[num++] = id;
}

int InterfaceSet::contains(uint64_t id) const {
  for (int i = 0; i < num; i++)
    if (ids[i] == id) return 1;
  return 0;
}

} // namespace LumoSDK
