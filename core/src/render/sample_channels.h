// SampleChannels: the render-channel values one camera sample writes, through
// the context's channel writer or its G-buffer fragment, and PixelSums, the
// weighted sums of a pixel's samples that become its fragment.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "lumo/fragment_manager.h"
#include "lumo/lumo_context.h"
#include "lumo/render_channel.h"
#include "utils/math/math.h"

namespace LUtils {

class RegionChannelCallback;
class SequenceDataOutputChannels;
struct ChannelHitObject;
struct ChannelSample;

namespace sample_channels {

// The colour elements by alias: aliasAtmosphere + i for i below this.
constexpr int elementCount = aliasSSS2 - aliasAtmosphere + 1;
// Colour callbacks of the output-channel record whose alias is no element
// (render-channel plug-ins' own channels) are carried by their index, for
// the first this many entries.
constexpr int indexedCount = 16;

// The element slot of an alias, or -1.
inline int elementOf(int alias) {
  return alias >= aliasAtmosphere && alias <= aliasSSS2 ? alias - aliasAtmosphere : -1;
}
inline int lowestBit(uint64_t m) { return __builtin_ctzll(m); }

// The aliases a sequence keeps (bits of LumoChannelWriter::kept): those of
// the output-channel record's callbacks and of the sequence's own output
// channels. The frame buffer's own background is written whatever it keeps.
uint64_t keptAliasesOf(SequenceDataOutputChannels *record, RenderChannel *const *channels, int count);
// The callbacks of the output-channel record whose channels take sample
// values (takesSampleValues: the ZDepth and the velocity), the first of each
// alias as the frame buffer keeps them, at most valueCount of them.
constexpr int valueCount = 4;
struct ValueChannels {
  RegionChannelCallback *callbacks[valueCount] = {};
  int count = 0;
};
ValueChannels valueChannelsOf(SequenceDataOutputChannels *record);

// The names, joined by ", ", of the channels of the record and of the
// sequence's own that an engine writing only the image's colour and alpha
// leaves black; empty when there are none.
std::string channelsBesidesTheImage(SequenceDataOutputChannels *record, RenderChannel *const *channels, int count);

} // namespace sample_channels

// The record of one camera sample. A write by alias replaces the value, an
// add sums into it, and a value a sample did not write counts as black. One
// record serves a bucket's samples in turn: restart clears only what the
// last sample touched, where zeroing all of it for every sample would cost
// more than the shading of a simple surface.
struct SampleChannels final : LumoChannelWriter, Fragment {
  SampleChannels(SequenceDataOutputChannels *record, uint64_t keep) : outputs(record) { kept = keep; }

  // The state of a new record: no tag, nothing written, every value black.
  void restart() {
    tag = 0;
    depth = cameraDepth = 0.0f;
    velocity = Vector(0.0f, 0.0f, 0.0f);
    added = Color(0.0f);
    for (uint64_t m = written; m; m &= m - 1) values[sample_channels::lowestBit(m)] = Color(0.0f);
    for (unsigned m = indexedWritten; m; m &= m - 1) indexed[sample_channels::lowestBit(m)] = Color(0.0f);
    written = 0;
    indexedWritten = 0;
  }

  // LumoChannelWriter.
  void writeColor(int alias, const Color &value) override;
  void writeFloat(int alias, float value) override;
  void addColor(int alias, const Color &value) override;
  void writeCameraDepth(float z) override { cameraDepth = z; }
  void writeVelocity(const Vector &v) override { velocity = v; }
  void scaleLight(const Color &factor) override;

  // Fragment: the G-buffer record plug-ins write by alias or by index.
  int getTag() override { return tag; }
  void setTag(int t) override { tag = t; }
  void accumulate(Fragment *, const Color &, int) override {}
  void scale(const Color &factor, int) override;
  void setColor(const Color &) override {}
  void readChannelData(int channel, void *out) override;
  void setChannelValue(int channel, const void *value) override;
  void *channelData(int channel) override { return writableValue(sample_channels::elementOf(indexedAlias(channel))); }
  void getValue(int kind, void *out) override;
  void setValue(int kind, const void *value) override;
  void *valuePointer(int kind) override { return writableValue(sample_channels::elementOf(kind)); }
  void reset(int) override;
  void totals(AColor *out) override {
    if (out) *out = AColor();
  }

  // The alias of a colour callback by its channel index, or -1.
  int indexedAlias(int channel) const;
  // Element i for the caller to write through (it counts as written), or null.
  Color *writableValue(int i);

  SequenceDataOutputChannels *outputs;
  int tag = 0;
  float depth = 0.0f;
  float cameraDepth = 0.0f;
  Vector velocity{0.0f, 0.0f, 0.0f};
  // What the sample adds to its colour in the image (fragmentAdded).
  Color added{0.0f};
  Color values[sample_channels::elementCount] = {};
  uint64_t written = 0;
  Color indexed[sample_channels::indexedCount] = {};
  unsigned indexedWritten = 0;
};

// The weighted sums of one pixel's samples. Only the sums of written
// channels hold values: restart leaves the others as they are, so that
// starting a pixel costs a few stores rather than zeroing some 600 bytes.
struct PixelSums {
  PixelSums(SequenceDataOutputChannels *record, uint64_t kept) : current(record, kept) {}

  void restart();
  // The values of v's channels the current sample gives, of weight w, into
  // the sums: each callback's value of the sample (the pixel (x, y), its
  // sample record and hit object) converted, or its reset value where the
  // sample's camera ray hit nothing.
  void addSampleValues(const sample_channels::ValueChannels &v, bool hit, const ChannelSample &sample,
                       const ChannelHitObject *object, int x, int y, float w);
  // The current sample, of weight w, into the sums. A channel a sample did
  // not write counts as black in the pixel's mean.
  void addSample(float w) {
    const SampleChannels &c = current;
    depth += c.depth * w;
    cameraDepth += c.cameraDepth * w;
    velocity += c.velocity * w;
    for (uint64_t m = c.written; m; m &= m - 1) addTo(channels, written, sample_channels::lowestBit(m), c.values, w);
    for (unsigned m = c.indexedWritten; m; m &= m - 1)
      addTo(indexed, indexedWritten, sample_channels::lowestBit(m), c.indexed, w);
  }

  Color color{0.0f}, alpha{0.0f};
  float depth = 0.0f, cameraDepth = 0.0f;
  Vector velocity{0.0f, 0.0f, 0.0f};
  float weight = 0.0f;
  int samples = 0;
  Color channels[sample_channels::elementCount];
  uint64_t written = 0;
  Color indexed[sample_channels::indexedCount];
  unsigned indexedWritten = 0;
  // The weighted sums of the values channels take from samples, in the
  // order of their ValueChannels (a float in the first component).
  Color sampleValues[sample_channels::valueCount] = {};
  // The render id of the pixel's first sample that hit something (-1: none
  // did) and the weighted sum of the hit samples' shading normals.
  int renderID = -1;
  Vector normal{0.0f, 0.0f, 0.0f};
  SampleChannels current;

private:
  // Adds w times values[i] to sums[i], whose written entries are flagged in mask.
  template <class Mask> static void addTo(Color *sums, Mask &mask, int i, const Color *values, float w) {
    const Mask bit = Mask(1) << i;
    sums[i] = ((mask & bit) ? sums[i] : Color(0.0f)) + values[i] * w;
    mask |= bit;
  }
};

} // namespace LUtils
