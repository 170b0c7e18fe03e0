// The ray server's table of extra primitives.
#include "plugins/rtengine/RTEngine/rt_primitive_table.h"

#include <algorithm>

namespace LUtils {

void RTPrimitiveTable::append(GenericPrimitive *prim) {
  if (used + 1 > allocated) {
    // With used 0 this is 1000 + 0 - 1 + 1 = 1000; with used 1000 it is 1000 + 1000 - 1 + 1 =
    // 2000. The old entries are copied before their array is freed.
    const int grown = kGrowthStep + used - (used + 1) % kGrowthStep + 1;
    auto *bigger = new GenericPrimitive *[size_t(grown)];
    std::copy(items, items + used, bigger);
    delete[] items;
    items = bigger;
    allocated = grown;
  }
  items[used++] = prim;
}

void RTPrimitiveTable::clear() {
  delete[] items;
  items = nullptr;
  used = 0;
  allocated = 0;
}

} // namespace LUtils
