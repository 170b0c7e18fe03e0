// Loading and evaluating one shader instance.
#include <cmath>
#include <cstring>
#include <fstream>

#include "standins/dtkit/dte_program.h"

namespace dte {
namespace {

constexpr std::streamoff maxShaderBytes = 1 << 20;

void fallbackOf(int channel, const EvalInput &in, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (channel == 21) {
    for (int k = 0; k < 3; ++k) out[k] = in.words[3 + k];
  } else if (channel == 22 || channel == 9) {
    out[0] = out[1] = out[2] = 1.0f;
  } else if (channel == 16) {
    out[0] = out[1] = out[2] = 1.55f;
  }
}

// Starts from the tweak's default, then lets the first list entry with this tag and a non-null
// value replace it; later duplicates are ignored. An int or float fills all three components, so
// int 3 gives (3, 3, 3). A string tweak (code 4) keeps its default even when an entry matches.
void tweakValue(const Tweak &t, int index, const TweakValue *list, int count, float v[3]) {
  std::memcpy(v, t.fallback, sizeof(t.fallback));
  for (int i = 0; i < count; ++i) {
    if (list[i].tag != index || !list[i].value) continue;
    if (t.code == 2 || t.code == 3) {
      int32_t iv;
      std::memcpy(&iv, list[i].value, sizeof(iv));
      v[0] = v[1] = v[2] = float(iv);
    } else if (t.code == 5) {
      std::memcpy(v, list[i].value, 3 * sizeof(float));
    } else if (t.code != 4) {
      std::memcpy(&v[0], list[i].value, sizeof(float));
      v[1] = v[2] = v[0];
    }
    return;
  }
}

} // namespace

// The integer's bits are copied, not converted, so word 13 must be read back through channel() and
// not as a float.
void EvalInput::setChannel(int32_t channel) { std::memcpy(&words[13], &channel, sizeof(channel)); }
int32_t EvalInput::channel() const {
  int32_t c;
  std::memcpy(&c, &words[13], sizeof(c));
  return c;
}

DTE_Instance::DTE_Instance(int threads) : threadCount(threads) {
  for (auto &c : calls) c.store(0);
}
DTE_Instance::~DTE_Instance() = default;

void DTE_Instance::Load(const char *path) {
  // The old program, status and counts go before the first check, so every early return leaves an
  // empty instance with statusFailed rather than the previous shader.
  program.reset();
  loadStatus = statusFailed;
  for (auto &c : calls) c.store(0);
  if (injectedFailure(KitCall::load) || !path || !*path) return;
  // Opening at the end lets tellg report the size; seekg then rewinds for the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > maxShaderBytes) return;
  std::string text(size_t(size), '\0');
  in.seekg(0);
  if (!in.read(&text[0], size)) return;
  loadStatus = parseShader(text, program);
}

// A tag is the tweak's index in the loaded program, so tags must be looked up again after another
// Load.
int DTE_Instance::Tweak_AccessTag(const char *name) const {
  if (!program || !name) return -1;
  for (size_t i = 0; i < program->tweaks.size(); ++i)
    if (program->tweaks[i].name == name) return int(i);
  return -1;
}

int DTE_Instance::Tweak_Type(const char *name) const {
  const int tag = Tweak_AccessTag(name);
  return tag < 0 ? 0 : program->tweaks[size_t(tag)].code;
}

uint64_t DTE_Instance::callCount(int channel) const {
  return channel >= 0 && channel < maxChannels ? calls[channel].load() : 0;
}

void DTE_Instance::Evaluate(const EvalInput &in, const TweakValue *tweaks, int count, float out[3]) const {
  const int channel = in.channel();
  if (channel < 0 || channel >= maxChannels || !program || !program->given[channel]) {
    // A channel the shader does not give is still counted; an index out of range is not, as it has
    // no counter.
    if (channel >= 0 && channel < maxChannels) calls[channel].fetch_add(1, std::memory_order_relaxed);
    fallbackOf(channel, in, out);
    return;
  }
  // Relaxed order is enough because the counter guards no other data.
  calls[channel].fetch_add(1, std::memory_order_relaxed);
  if (!tweaks) count = 0;
  float stack[maxStack][3];
  int top = 0;
  // The code is in postfix order: operands are pushed first, and an operator takes them off and
  // leaves one result, so the finished value ends in stack[0].
  for (const Instr &i : program->code[channel]) {
    switch (i.op) {
    case Op::pushConst:
      std::memcpy(stack[top++], i.value, sizeof(i.value));
      break;
    case Op::pushTweak:
      tweakValue(program->tweaks[size_t(i.index)], i.index, tweaks, count, stack[top++]);
      break;
    case Op::pushInput:
      // Words past the last one read as 0: index 14 gives words 14 and 15, then 0.
      for (int k = 0; k < 3; ++k) stack[top][k] = i.index + k < 16 ? in.words[i.index + k] : 0.0f;
      ++top;
      break;
    // The operands lie as s, a, b from stack[top]. With s = 2 and point (0.6, 0.2, 0) the floors
    // are 1, 0 and 0; their sum is odd, so b is picked. An even sum picks a.
    case Op::checker: {
      top -= 3;
      const float s = stack[top][0];
      long parity = 0;
      for (int k = 0; k < 3; ++k) parity += long(std::floor(double(in.words[k]) * s));
      const float *pick = (parity & 1) ? stack[top + 2] : stack[top + 1];
      std::memmove(stack[top++], pick, 3 * sizeof(float));
      break;
    }
    // The result overwrites a in place. For a = 2, b = 6 and t = 0.25 it is 2 + 4 * 0.25 = 3; t is
    // not clamped, so values outside 0 to 1 extrapolate.
    case Op::mix: {
      top -= 3;
      const float t = stack[top + 2][0];
      for (int k = 0; k < 3; ++k) stack[top][k] += (stack[top + 1][k] - stack[top][k]) * t;
      ++top;
      break;
    }
    }
  }
  std::memcpy(out, stack[0], 3 * sizeof(float));
}

} // namespace dte
