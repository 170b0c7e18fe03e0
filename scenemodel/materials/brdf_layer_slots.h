// The layer slots of a layered material: which slot a BRDF layer of each
// kind fills (emissive 0, reflection 1, diffuse 2, refraction 3), and each
// slot's name as the host's material editor shows it.
#pragma once

#include <string>

#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// The slot of a BRDF kind code; -1 for any other code.
inline int BRDFLayerOfKind(int kind) {
  switch (kind) {
  case BRDFKind::Light: return 0;
  case BRDFKind::Blinn:
  case BRDFKind::Phong:
  case BRDFKind::Mirror: return 1;
  case BRDFKind::Diffuse: return 2;
  case BRDFKind::Glass: return 3;
  default: return -1;
  }
}

// "Emissive", "Reflection", "Diffuse" or "Refraction"; empty for any other slot.
inline std::wstring BRDFLayerName(int slot) {
  static const wchar_t *const kSlotNames[] = {L"Emissive", L"Reflection", L"Diffuse", L"Refraction"};
  return slot >= 0 && slot < 4 ? kSlotNames[slot] : L"";
}

} // namespace TmkLumoCore
