// NodeIdTable: sorting and the binary search for a listed id.
#include "plugins/textures/TexDirt/node_id_table.h"

#include <algorithm>

namespace LumoTextures {

void NodeIdTable::reset(int n) {
  if (n > ids.capacity()) ids.setCount(n);
  ids.setCount(0);
  mode = exclusion;
}

void NodeIdTable::sort() {
  if (ids.count() > 1) std::sort(ids.data(), ids.data() + ids.count());
}

bool NodeIdTable::lists(int key) const {
  const int n = ids.count();
  if (n == 0) return false;
  const int *first = ids.data();
  // The first id above key; the one before it is the last not above it.
  const int *above = std::upper_bound(first, first + n, key);
  return above != first && above[-1] == key;
}

} // namespace LumoTextures
