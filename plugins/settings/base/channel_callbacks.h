// The channel callbacks the render-channel settings and plug-ins hand to the
// frame buffer: the image colour, alpha, render id, normals, a colour element,
// Z depth and velocity.
#pragma once

#include <atomic>
#include <string>

#include "lumo/region_channel_callback.h"
#include "lumo/render_channel.h"

namespace LUtils {

// What every kind shares: a channel of one value type whose values are
// plain copies, no colour mapping and no antialiasing weight. The frame
// buffer calls the value operations from every render thread at once; only
// the velocity callback keeps state of its own (its running maximum).
class ChannelCallbackBase : public RegionChannelCallback {
public:
  void clearBuffer(void *buffer, int count) override;
  void resetValue(void *, int) override {}
  void convertValue(void *destination, const void *source) override;
  void accumulate(void *, const void *, const Color &, int, int) override {}
  void multiply(void *, const Color &, int) override {}
  void applyColorMapping(void *, int, ColorTransform *, int, double, double) override {}
  int isPlainChannel() override { return 1; }
  float *getAntialiasValue(float *out, int) override;
};

// A kind whose name is set per channel. The callback keeps its own copy: the
// text it is given (a plug-in's cached parameter) may go at the next caching
// while the frame buffer still names the channel by it.
class NamedChannelCallback : public ChannelCallbackBase {
public:
  explicit NamedChannelCallback(const char *name) : name(name) {}
  const char *getName() override { return name.c_str(); }
  // A null name is the empty one.
  void setName(const char *text) { name = text ? text : ""; }

private:
  std::string name;
};

// The sample's colour: its first and second colours added.
class RGBChannelCallback : public ChannelCallbackBase {
public:
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *sample, Fragment *, int) override;
  int getValueType() override { return channelColor; }
  int getAlias() override { return aliasRGBColor; }
  const char *getName() override { return "RGB color"; }
};

// The sample's coverage, with components within 1e-6 of 0 or 1 made exact.
class AlphaChannelCallback : public ChannelCallbackBase {
public:
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *sample, Fragment *, int) override;
  int getValueType() override { return channelColor; }
  int getAlias() override { return aliasAlpha; }
  const char *getName() override { return "Alpha"; }
};

// The hit object's render id; -1 without a hit, and in every fresh pixel.
class RenderIDChannelCallback : public NamedChannelCallback {
public:
  RenderIDChannelCallback() : NamedChannelCallback("RenderID") {}
  void clearBuffer(void *buffer, int count) override;
  void *getValue(int, int, void *out, const ChannelHitObject *hit, const ChannelSample *, Fragment *, int) override;
  int getValueType() override { return channelPacked; }
  int getAlias() override { return aliasRenderID; }
};

// The sample's normal.
class NormalChannelCallback : public NamedChannelCallback {
public:
  NormalChannelCallback() : NamedChannelCallback("Normals") {}
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *sample, Fragment *, int) override;
  int getValueType() override { return channelNormal; }
  int getAlias() override { return aliasNormals; }
};

// A colour the shading writes under the callback's alias, filtered like the
// image (weighted sums) and colour mapped when asked.
class ColorElementChannelCallback : public NamedChannelCallback {
public:
  ColorElementChannelCallback() : NamedChannelCallback("Color element") {}
  void resetValue(void *value, int) override;
  void accumulate(void *sum, const void *value, const Color &weight, int, int) override;
  void multiply(void *value, const Color &weight, int) override;
  void applyColorMapping(void *value, int, ColorTransform *mapper, int, double t0, double t1) override;
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *, Fragment *other,
                 int alias) override;
  int getValueType() override { return channelColor; }
  int getAlias() override { return alias; }
  int isPlainChannel() override { return 0; }

  int alias = 1000;
  bool colorMapping = false;
};

// mode 0: sum += value x mean(weight); mode 1 with a = 0: sum := value;
// otherwise nothing. For float and vector channels of `floats` floats.
void accumulateByMean(float *sum, const float *value, const Color &weight, int a, int mode, int floats);
// value x= mean(weight), the mean taken in double.
void multiplyByMean(float *value, const Color &weight, int floats);

// Camera-space depth (negative in front of the camera) mapped to [black,
// white] -> [0, 1]; clamped to [0, 1] (NaN to 0) when clamp is on.
class ZDepthChannelCallback : public NamedChannelCallback {
public:
  ZDepthChannelCallback() : NamedChannelCallback("ZDepth") {}
  void resetValue(void *value, int flag) override;
  void convertValue(void *destination, const void *source) override;
  void accumulate(void *sum, const void *value, const Color &weight, int a, int mode) override;
  void multiply(void *value, const Color &weight, int) override;
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *, Fragment *other,
                 int alias) override;
  int getValueType() override { return channelFloat; }
  int getAlias() override { return aliasZDepth; }
  int isPlainChannel() override { return 0; }

  float black = 0.0f;
  float white = 1000.0f;
  int clamp = 1;
};

// Screen velocity over the maximum velocity (z dropped when asked), clamped
// to [-1, 1] when clamp is on. Keeps the largest component it has seen, an
// atomic maximum since every render thread converts at once.
class VelocityChannelCallback : public NamedChannelCallback {
public:
  VelocityChannelCallback() : NamedChannelCallback("velocity") {}
  void resetValue(void *value, int flag) override;
  void convertValue(void *destination, const void *source) override;
  void accumulate(void *sum, const void *value, const Color &weight, int a, int mode) override;
  void multiply(void *value, const Color &weight, int) override;
  void *getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *, Fragment *other,
                 int alias) override;
  int getValueType() override { return channelNormal; }
  int getAlias() override { return aliasVelocity; }
  int isPlainChannel() override { return 0; }

  float largestSeen() const { return largest.load(std::memory_order_relaxed); }

  float maxVelocity = 1.0f;
  int ignoreZ = 1;
  int clamp = 1;

private:
  void seen(float magnitude);
  std::atomic<float> largest{0.0f};
};

} // namespace LUtils
