// Render channels, colour filters and transforms for the region tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/src/framebuffer/channel_buffer_info.h"
#include "core/src/framebuffer/lm_fragment.h"
#include "lumo/color_filter.h"
#include "lumo/render_channel.h"

namespace LUtils {
namespace testing_channels {

// Stores the chosen sample's colour (colour channels), its depth (float
// channels) or its render id (packed channels); remembers every call.
class RecordingChannel : public RenderChannel {
public:
  RecordingChannel(int type, int alias, const char *name, int flags = 0, float fill = 0.0f)
      : type_(type), alias_(alias), name_(name), flags_(flags), fill_(fill) {}
  virtual ~RecordingChannel() = default;

  int getType() override { return type_; }
  int getAlias() override { return alias_; }
  const char *getName() override { return name_.c_str(); }
  int getFlags() override { return flags_; }
  void initPixels(void *block, int count) override {
    float *f = static_cast<float *>(block);
    for (int i = 0; i < count * channelTypeSize(type_) / 4; ++i) f[i] = fill_;
    initCalls.push_back(count);
  }
  void writeSample(int x, int y, void *pixel, Fragment *chosen, Fragment *tagged, float weight, int index) override {
    samples.push_back({x, y, pixel != nullptr, chosen, tagged, weight, index});
    if (!pixel || !chosen) return;
    const LMFragment *c = static_cast<const LMFragment *>(chosen);
    if (type_ == channelColor) std::memcpy(pixel, &c->colour, 12);
    else if (type_ == channelFloat) std::memcpy(pixel, &c->depth, 4);
    else if (type_ == channelPacked) std::memcpy(pixel, &c->renderId, 4);
  }
  // The data part is one float (or more) that the fragment operations move.
  void resetData(void *data, int full) override {
    std::memset(data, 0, size_t(channelTypeSize(type_)));
    resets += full ? 10 : 1;
  }
  void setDataValue(void *data, const void *value) override { std::memcpy(data, value, 4); }
  void accumulateData(void *data, const void *other, const Color &w, int) override {
    float a, b;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, other, 4);
    a += b * w.r;
    std::memcpy(data, &a, 4);
  }
  Color readDataColor(const void *data) override {
    float a;
    std::memcpy(&a, data, 4);
    return Color(a, 0.0f, 0.0f);
  }

  struct Sample {
    int x, y;
    bool hasPixel;
    Fragment *chosen, *tagged;
    float weight;
    int index;
  };
  std::vector<Sample> samples;
  std::vector<int> initCalls;
  int resets = 0;

private:
  int type_, alias_;
  std::string name_;
  int flags_;
  float fill_;
};

// Scales every colour by a factor and counts its calls.
class ScaleFilter : public ColorFilter {
public:
  explicit ScaleFilter(float f) : factor(f) {}
  virtual ~ScaleFilter() = default;
  void begin() override { ++begins; }
  void apply(Color &c, float, float) override {
    c *= factor;
    ++applies;
  }
  void end() override { ++ends; }
  float factor;
  int begins = 0, applies = 0, ends = 0;
};

// Squares each component; optionally claims the added part too.
class SquareTransform : public ColorTransform {
public:
  explicit SquareTransform(int added) : added_(added) {}
  virtual ~SquareTransform() = default;
  Color apply(const Color &c, double, double, int) override { return c * c; }
  int treatsAddedPart() override { return added_; }

private:
  int added_;
};

} // namespace testing_channels
} // namespace LUtils
