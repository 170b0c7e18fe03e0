// A colour render element for the tests that read render channels: its
// value is the pixel fragment's value under the element's alias.
#pragma once

#include <cstring>

#include "lumo/region_channel_callback.h"

namespace channel_fixtures {

using namespace LUtils;

// Gives each pixel one Color, read from the fragment under the alias that the renderer asks for.
// Buffers arrive as untyped memory, so the methods copy bytes into local colours, do the
// arithmetic there and copy the result back. Clearing relies on a Color of zero bytes being black.
// Colour mapping leaves the values as they are.
class ElementCallback final : public RegionChannelCallback {
public:
  // Keeps the name's pointer and not a copy, so the text must outlive the element.
  ElementCallback(int alias, const char *name) : alias_(alias), name_(name) {}
  void clearBuffer(void *buffer, int count) override { std::memset(buffer, 0, size_t(count) * sizeof(Color)); }
  void resetValue(void *value, int) override { std::memset(value, 0, sizeof(Color)); }
  void convertValue(void *destination, const void *source) override { std::memcpy(destination, source, sizeof(Color)); }
  void accumulate(void *sum, const void *value, const Color &weight, int, int) override {
    Color s, v;
    std::memcpy(&s, sum, sizeof s);
    std::memcpy(&v, value, sizeof v);
    s += v * weight;
    std::memcpy(sum, &s, sizeof s);
  }
  void multiply(void *value, const Color &weight, int) override {
    Color v;
    std::memcpy(&v, value, sizeof v);
    v *= weight;
    std::memcpy(value, &v, sizeof v);
  }
  void applyColorMapping(void *, int, ColorTransform *, int, double, double) override {}
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *, Fragment *other,
                 int alias) override {
    // Zeroed first, so that a null fragment gives black.
    std::memset(out, 0, sizeof(Color));
    if (other) other->getValue(alias, out);
    return out;
  }
  int getValueType() override { return channelColor; }
  int getAlias() override { return alias_; }
  const char *getName() override { return name_; }
  int isPlainChannel() override { return 0; }
  // Fills four floats, so the caller's array must have room for them.
  float *getAntialiasValue(float *out, int) override {
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    return out;
  }

private:
  int alias_;
  const char *name_;
};

} // namespace channel_fixtures
