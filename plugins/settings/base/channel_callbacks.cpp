// The value operations of the channel callbacks.
#include "plugins/settings/base/channel_callbacks.h"

#include <cmath>
#include <cstring>

#include "lumo/color_filter.h"

namespace LUtils {

namespace {

// Supplies the per-value operations of the frame-buffer channels: fetching a value from a sample,
// hit or fragment, resetting, weighting and summing it, and converting it for output. Values
// travel as untyped memory, so they are mostly moved with memcpy and each buffer must have room
// for its channel's type. Colour elements are weighted per component, while depth and velocity use
// the mean of the weight's three components. Depth and velocity are summed raw and scaled to their
// range only in convertValue.
float meanOf(const Color &weight) { return float((double(weight.r) + double(weight.g) + double(weight.b)) / 3.0); }

// Within this of 0 or 1 a coverage component is taken as exactly that.
constexpr float kAlphaSnap = 1e-6f;

// For example 0.9999995 becomes 1 and 0.5 is unchanged. NaN fails both comparisons and is returned
// as it is.
float snapCoverage(float a) {
  if (std::fabs(a) <= kAlphaSnap) return 0.0f;
  if (std::fabs(a - 1.0f) <= kAlphaSnap) return 1.0f;
  return a;
}

// Copies bytes because the target is untyped and need not be aligned for a Color; it must have
// room for a whole one.
void storeColor(void *out, const Color &c) { std::memcpy(out, &c, sizeof c); }

Color loadColor(const void *in) {
  Color c;
  std::memcpy(&c, in, sizeof c);
  return c;
}

} // namespace

// count is a number of values, not bytes; the channel's type gives the size of each. A null buffer
// or a count of zero or less does nothing.
void ChannelCallbackBase::clearBuffer(void *buffer, int count) {
  if (buffer && count > 0) std::memset(buffer, 0, size_t(count) * size_t(channelTypeSize(getValueType())));
}

// The plain case stores the value unchanged. Source and destination must not overlap, since memcpy
// does not allow it.
void ChannelCallbackBase::convertValue(void *destination, const void *source) {
  std::memcpy(destination, source, size_t(channelTypeSize(getValueType())));
}

// Writes four floats whatever the channel's type, so out needs room for all four.
float *ChannelCallbackBase::getAntialiasValue(float *out, int) {
  for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  return out;
}

void *RGBChannelCallback::getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *sample,
                                   Fragment *, int) {
  // Without a sample the output keeps its old contents; it is not cleared.
  if (out && sample) storeColor(out, sample->firstColor + sample->secondColor);
  return out;
}

void *AlphaChannelCallback::getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *sample,
                                     Fragment *, int) {
  if (!out || !sample) return out;
  // Works on a copy, so snapping does not alter the sample's own alpha.
  Color a = sample->alpha;
  for (int i = 0; i < 3; ++i) a[i] = snapCoverage(a[i]);
  storeColor(out, a);
  return out;
}

void RenderIDChannelCallback::clearBuffer(void *buffer, int count) {
  // Filling every byte with 0xFF makes each int -1, the same value getValue gives when there is no
  // hit. Zero would look like a real ID.
  if (buffer && count > 0) std::memset(buffer, 0xFF, size_t(count) * sizeof(int));
}

void *RenderIDChannelCallback::getValue(int, int, void *out, const ChannelHitObject *hit, const ChannelSample *,
                                        Fragment *, int) {
  const int id = hit ? hit->renderID : -1;
  if (out) std::memcpy(out, &id, sizeof id);
  return out;
}

void *NormalChannelCallback::getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *sample,
                                      Fragment *, int) {
  if (out && sample) std::memcpy(out, &sample->normal, sizeof(Vector));
  return out;
}

void ColorElementChannelCallback::resetValue(void *value, int) { storeColor(value, Color(0.0f)); }

// Adds value times weight per component. The last two arguments are ignored, unlike in the depth
// and velocity channels.
void ColorElementChannelCallback::accumulate(void *sum, const void *value, const Color &weight, int, int) {
  storeColor(sum, loadColor(sum) + loadColor(value) * weight);
}

void ColorElementChannelCallback::multiply(void *value, const Color &weight, int) {
  storeColor(value, loadColor(value) * weight);
}

void ColorElementChannelCallback::applyColorMapping(void *value, int, ColorTransform *mapper, int, double t0,
                                                    double t1) {
  // Mapping happens only if the channel asks for it and a mapper is given; otherwise the value
  // stays as it is.
  if (colorMapping && mapper) storeColor(value, mapper->apply(loadColor(value), t0, t1, 0));
}

void *ColorElementChannelCallback::getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *,
                                            Fragment *other, int alias) {
  if (!out) return out;
  Color c(0.0f);
  // Uses the alias passed in, not the object's own member. Without a fragment the output is black.
  if (other) other->getValue(alias, &c);
  storeColor(out, c);
  return out;
}

// Mode 0 adds the value scaled by the mean weight: weight (0.2, 0.4, 0.6) has mean 0.4, so a value
// of 10 adds 4. Mode 1 overwrites the sum with the unweighted value, and only when a is 0. Any
// other combination leaves the sum alone.
void accumulateByMean(float *sum, const float *value, const Color &weight, int a, int mode, int floats) {
  if (mode == 0) {
    const float m = meanOf(weight);
    for (int i = 0; i < floats; ++i) sum[i] += value[i] * m;
  } else if (mode == 1 && a == 0) {
    for (int i = 0; i < floats; ++i) sum[i] = value[i];
  }
}

void multiplyByMean(float *value, const Color &weight, int floats) {
  const float m = meanOf(weight);
  for (int i = 0; i < floats; ++i) value[i] *= m;
}

// A nonzero flag resets the depth to 1, otherwise to 0.
void ZDepthChannelCallback::resetValue(void *value, int flag) {
  const float v = flag ? 1.0f : 0.0f;
  std::memcpy(value, &v, sizeof v);
}

void ZDepthChannelCallback::convertValue(void *destination, const void *source) {
  float src;
  std::memcpy(&src, source, sizeof src);
  // The source is negated, so depths in front are negative: with black 0 and white 100, -25 gives
  // 0.25. If black equals white this divides by zero; with clamp on, the result still ends as 0 or
  // 1.
  float d = (-src - black) / (white - black);
  if (clamp) {
    // Written so that NaN falls through to 0.
    if (d > 1.0f) d = 1.0f;
    else if (!(d > 0.0f)) d = 0.0f;
  }
  std::memcpy(destination, &d, sizeof d);
}

void ZDepthChannelCallback::accumulate(void *sum, const void *value, const Color &weight, int a, int mode) {
  accumulateByMean(static_cast<float *>(sum), static_cast<const float *>(value), weight, a, mode, 1);
}

void ZDepthChannelCallback::multiply(void *value, const Color &weight, int) {
  multiplyByMean(static_cast<float *>(value), weight, 1);
}

void *ZDepthChannelCallback::getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *,
                                      Fragment *other, int alias) {
  if (!out) return out;
  // Room for a colour: a fragment may hold a wider value under the alias.
  Color v(black);
  if (other) other->getValue(alias, &v);
  std::memcpy(out, &v.r, sizeof v.r);
  return out;
}

void VelocityChannelCallback::resetValue(void *value, int) { storeColor(value, Color(0.0f)); }

// Raises the shared maximum without a lock. A failed exchange reloads now, so the loop ends once
// this thread has stored its value or another has stored one at least as large. A NaN magnitude is
// never stored. Relaxed order suffices for the maximum itself, but it does not publish other data.
void VelocityChannelCallback::seen(float magnitude) {
  float now = largest.load(std::memory_order_relaxed);
  while (magnitude > now && !largest.compare_exchange_weak(now, magnitude, std::memory_order_relaxed)) {
  }
}

void VelocityChannelCallback::convertValue(void *destination, const void *source) {
  float v[3];
  std::memcpy(v, source, sizeof v);
  // Done before seen, so an ignored z does not count towards the largest velocity either.
  if (ignoreZ) v[2] = 0.0f;
  // Records the largest component before scaling. With maxVelocity 10, the vector (5, -20, 0)
  // records 20 and then becomes (0.5, -2, 0), or (0.5, -1, 0) with clamp on.
  seen(std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2]))));
  for (float &c : v) {
    c /= maxVelocity;
    if (clamp) c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
  }
  std::memcpy(destination, v, sizeof v);
}

void VelocityChannelCallback::accumulate(void *sum, const void *value, const Color &weight, int a, int mode) {
  accumulateByMean(static_cast<float *>(sum), static_cast<const float *>(value), weight, a, mode, 3);
}

void VelocityChannelCallback::multiply(void *value, const Color &weight, int) {
  multiplyByMean(static_cast<float *>(value), weight, 3);
}

void *VelocityChannelCallback::getValue(int, int, void *out, const ChannelHitObject *, const ChannelSample *,
                                        Fragment *other, int alias) {
  // Leaves out untouched without a fragment, whereas the depth and colour-element channels write a
  // default.
  if (!other) return out;
  Vector v(0.0f, 0.0f, 0.0f);
  other->getValue(alias, &v);
  if (out) std::memcpy(out, &v, sizeof v);
  return out;
}

} // namespace LUtils
