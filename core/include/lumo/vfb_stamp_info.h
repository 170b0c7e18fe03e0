// LumoVFBStampInfo: the frame buffer's stamp record (a stamp text and a few
// stored values). Data only; nothing in the core interprets the reserved words.
#pragma once

#include <string>

namespace LUtils {

struct LumoVFBStampInfo {
  int reserved_int1 = 0;
  // UTF-8, owned.
  std::string text = "Lumo Core %lumocore | Render Time %rendertime |";
  int reserved_int2 = 0;
  int reserved_int3 = 0;
  unsigned char reserved_block[60] = {};
};

} // namespace LUtils
