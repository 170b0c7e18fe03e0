// RegionChannelCallback: what a frame-buffer channel (render element) is
// and how its values come from a rendered sample; and RegionCallbackChannel,
// the region channel that stores a callback's values.
#pragma once

#include <cstring>

#include "lumo/fragment_manager.h"
#include "lumo/render_channel.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

class ColorTransform;

// The hit object of a sample, as channel callbacks see it.
struct ChannelHitObject {
  int renderID = -1;
};

// What a channel callback reads of one pixel's sample: the colour is the sum
// of the first and second colours; alpha is coverage (1 - transparency).
struct ChannelSample {
  Color firstColor{0.0f};
  Color alpha{0.0f};
  Color secondColor{0.0f};
  Vector normal{0.0f, 0.0f, 0.0f};
};

// Shared by all render threads: implementations keep no per-sample state.
// Values are of getValueType: 1 float, 2 colour (three floats), 3 two
// floats, 4 int, 5 vector (three floats). The virtual operations keep this
// order.
class RegionChannelCallback : public PluginBase {
public:
  // Initialises `count` values of a fresh buffer.
  virtual void clearBuffer(void *buffer, int count) = 0;
  virtual void resetValue(void *value, int flag) = 0;
  // The value as stored, made from a raw value of getValue.
  virtual void convertValue(void *destination, const void *source) = 0;
  virtual void accumulate(void *sum, const void *value, const Color &weight, int a, int mode) = 0;
  virtual void multiply(void *value, const Color &weight, int a) = 0;
  virtual void reserved() {}
  virtual void applyColorMapping(void *value, int a, ColorTransform *mapper, int b, double t0, double t1) = 0;
  // The raw value of a sample into out. hit is null without a hit object;
  // other is the pixel's fragment.
  virtual void *getValue(int a, int b, void *out, const ChannelHitObject *hit, const ChannelSample *sample,
                         Fragment *other, int alias) = 0;
  virtual int getValueType() = 0;
  virtual int getAlias() = 0;
  virtual const char *getName() = 0;
  virtual int isPlainChannel() = 0;
  // The four floats weighed for antialiasing.
  virtual float *getAntialiasValue(float *out, int ignored) = 0;
};

// Whether the values of cb's channel are taken per sample rather than made
// of the pixel's sample when the pixel is written: a channel that is not
// plain and holds a depth or a vector (ZDepth, velocity). The render converts
// each camera sample's value when it takes it, a sample that sees nothing
// giving the callback's reset value (the ZDepth's far end), and averages
// them over the pixel's samples in the pixel's fragment.
inline bool takesSampleValues(RegionChannelCallback *cb) {
  const int type = cb->getValueType();
  return !cb->isPlainChannel() && (type == channelFloat || type == channelNormal);
}

// A region channel over a callback (not owned): the callback clears the
// pixels and makes each pixel's value from the pixel's sample, or copies the
// value the samples gave it (takesSampleValues). Put one in the sequence's
// output channels to have the frame buffer keep the channel.
class RegionCallbackChannel final : public RenderChannel {
public:
  explicit RegionCallbackChannel(RegionChannelCallback *callback) : callback_(callback) {}
  RegionChannelCallback *callback() const { return callback_; }

  int getType() override { return callback_->getValueType(); }
  int getAlias() override { return callback_->getAlias(); }
  const char *getName() override { return callback_->getName(); }
  // A colour element (a colour callback that is not a plain channel) keeps
  // its value in the fragments: the shading writes it there by alias and the
  // callback reads it back from the pixel's fragment. So does a channel
  // taking sample values, for the mean of its samples.
  int getFlags() override { return keepsData() ? 0 : channelNoFragmentData; }
  void initPixels(void *block, int count) override { callback_->clearBuffer(block, count); }
  void resetData(void *data, int full) override {
    std::memset(data, 0, valueSize());
    callback_->resetValue(data, full);
  }
  void setDataValue(void *data, const void *value) override { std::memcpy(data, value, valueSize()); }
  void accumulateData(void *data, const void *other, const Color &weight, int mode) override {
    callback_->accumulate(data, other, weight, 0, mode);
  }
  void scaleData(void *data, const Color &factor, int) override { callback_->multiply(data, factor, 0); }
  Color readDataColor(const void *data) override {
    Color c(0.0f);
    std::memcpy(&c, data, valueSize() < sizeof c ? valueSize() : sizeof c);
    return c;
  }
  void writeSample(int x, int y, void *pixel, Fragment *, Fragment *tagged, float, int) override {
    if (!pixel || !tagged) return;
    if (takesSampleValues(callback_)) {
      // A fragment without the channel's data saw no sample of it.
      if (const void *value = tagged->valuePointer(callback_->getAlias())) std::memcpy(pixel, value, valueSize());
      else callback_->resetValue(pixel, 1);
      return;
    }
    ChannelSample sample;
    Color transparency(0.0f);
    tagged->getValue(fragmentColor, &sample.firstColor);
    tagged->getValue(fragmentAdded, &sample.secondColor);
    tagged->getValue(fragmentTransparency, &transparency);
    sample.alpha = Color(1.0f) - transparency;
    tagged->getValue(fragmentNormal, &sample.normal);
    ChannelHitObject hit;
    tagged->getValue(fragmentRenderID, &hit.renderID);
    // Raw values are at most three floats; the spare room keeps a careless
    // callback inside the buffer.
    alignas(8) unsigned char raw[32];
    std::memset(raw, 0, sizeof raw);
    callback_->getValue(x, y, raw, hit.renderID >= 0 ? &hit : nullptr, &sample, tagged, callback_->getAlias());
    callback_->convertValue(pixel, raw);
  }

private:
  bool keepsData() {
    return takesSampleValues(callback_) || (callback_->getValueType() == channelColor && !callback_->isPlainChannel());
  }
  size_t valueSize() { return size_t(channelTypeSize(callback_->getValueType())); }
  RegionChannelCallback *callback_;
};

} // namespace LUtils
