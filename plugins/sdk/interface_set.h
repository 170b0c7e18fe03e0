// InterfaceSet: the interface ids a descriptor's supportsInterface answers 1
// for, compared on all 64 bits.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace LumoSDK {

// A fixed set of at most eight ids, filled once; reads from any thread.
class InterfaceSet {
public:
  InterfaceSet(std::initializer_list<uint64_t> ids);
  int contains(uint64_t id) const;

private:
  static constexpr int maxIds = 8;
  uint64_t ids[maxIds];
  int num;
};

} // namespace LumoSDK
