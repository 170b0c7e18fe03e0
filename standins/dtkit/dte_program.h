// The loaded form of a shader: its tweaks and one postfix code list per
// channel. Immutable once built; shared by every evaluating thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standins/dtkit/dte_kit.h"

namespace dte {

enum class Op : uint8_t { pushConst, pushTweak, pushInput, checker, mix };

struct Instr {
  Op op = Op::pushConst;
  int32_t index = 0; // tweak index or input word
  float value[3] = {0.0f, 0.0f, 0.0f};
};

struct Tweak {
  std::string name;
  int code = 0;
  float fallback[3] = {0.0f, 0.0f, 0.0f};
};

struct Program {
  int status = statusFailed;
  std::vector<Tweak> tweaks;
  std::vector<Instr> code[maxChannels];
  bool given[maxChannels] = {};
};

// The deepest value stack any accepted program needs.
constexpr int maxStack = 3 * maxNesting + 3;
constexpr int maxTweaks = 64;
constexpr int maxNodes = 4096;

// Whether a node kind has been registered by a component file.
bool kindRegistered(const std::string &kind);

// Consumes a failure set by failNextForTests for `call`: throws for a
// throwing one, true for a plain one, false when none is set.
bool injectedFailure(KitCall call);

} // namespace dte
