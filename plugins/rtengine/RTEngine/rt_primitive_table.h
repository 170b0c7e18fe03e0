// RTPrimitiveTable: the extra primitives the core hands the engine's ray
// server, tested against every ray after the triangle tree, in the order
// they were registered.
#pragma once

#include <cstdint>

namespace LUtils {

class GenericPrimitive;

// Filled on the core's scene thread, read by every render thread while the
// engine renders. Primitives are referenced, not owned.
class RTPrimitiveTable {
public:
  static constexpr int kGrowthStep = 1000;

  RTPrimitiveTable() = default;
  ~RTPrimitiveTable() { clear(); }
  RTPrimitiveTable(const RTPrimitiveTable &) = delete;
  RTPrimitiveTable &operator=(const RTPrimitiveTable &) = delete;

  // Grows the capacity to the next multiple of the growth step that holds
  // one more entry.
  void append(GenericPrimitive *prim);
  // Count and capacity 0, the array freed.
  void clear();

  int count() const { return used; }
  int capacity() const { return allocated; }
  GenericPrimitive *operator[](int i) const { return items[i]; }

private:
  int used = 0;
  int allocated = 0;
  GenericPrimitive **items = nullptr;
};

} // namespace LUtils
