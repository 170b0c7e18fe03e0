// Reading the records of the omni, spot and rectangle lights, which share
// their history: 0.1 holds an early run of members in an order of its own,
// 0.2 adds a tail to it, 0.3 is the table without the affect flags (Since(4))
// and 0.4 the table.
#pragma once

#include <tuple>

#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// `early` and `tail` tie the light's members of those runs, in stored order.
template <class Light, class... Early, class... Tail>
bool ReadLayeredLight(QuickArchive &archive, Light &light, std::tuple<Early &...> early, std::tuple<Tail &...> tail) {
  RecordReadCheck check(archive);
  const int minor = ReadRecordMinor(archive, check, 4);
  light.Reset();
  if (minor == 0) return false;
  if (minor >= 3) return check.Passed(ReadFields(archive, light, minor));
  std::apply([&](auto &...m) { ReadValues(archive, m...); }, early);
  if (minor == 2) std::apply([&](auto &...m) { ReadValues(archive, m...); }, tail);
  return check.Passed(true);
}

} // namespace TmkLumoCore
