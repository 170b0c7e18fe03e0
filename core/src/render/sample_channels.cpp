// The channel record of a camera sample and the sums of a pixel's samples.
#include "core/src/render/sample_channels.h"

#include "core/src/shading/render_elements.h"
#include "lumo/region_channel_callback.h"
#include "lumo/sequence_interfaces.h"

namespace LUtils {

using namespace sample_channels;

// Works out which channels a sequence keeps, stores what one camera sample writes to them and sums
// those samples into a pixel. Writes come by alias or by channel index and end in a slot of values
// or indexed, with a bit in written or indexedWritten marking the slot as live.
// PixelSums::addSample and SampleChannels::restart trust those bits: a store without its bit would
// be left out of the sums and could linger into the next sample.
uint64_t sample_channels::keptAliasesOf(SequenceDataOutputChannels *record, RenderChannel *const *channels, int count) {
  uint64_t kept = 0;
  for (int i = 0; record && i < record->channels.count(); ++i)
    if (RegionChannelCallback *cb = record->channels[i]) kept |= shading::aliasBit(cb->getAlias());
  for (int i = 0; i < count; ++i)
    if (channels[i]) kept |= shading::aliasBit(channels[i]->getAlias());
  return kept;
}

ValueChannels sample_channels::valueChannelsOf(SequenceDataOutputChannels *record) {
  ValueChannels v;
  for (int i = 0; record && i < record->channels.count(); ++i) {
    RegionChannelCallback *cb = record->channels[i];
    if (!cb || !takesSampleValues(cb)) continue;
    bool taken = false;
    for (int k = 0; k < v.count; ++k) taken = taken || v.callbacks[k]->getAlias() == cb->getAlias();
    if (!taken && v.count < valueCount) v.callbacks[v.count++] = cb;
  }
  return v;
}

// The sequence's own channels come before the record's and duplicates stay, so a name found in
// both lists appears twice.
std::string sample_channels::channelsBesidesTheImage(SequenceDataOutputChannels *record, RenderChannel *const *channels,
                                                     int count) {
  std::string names;
  auto add = [&](int alias, const char *name) {
    if (alias == aliasRGBColor || alias == aliasAlpha) return;
    names += (names.empty() ? "" : ", ") + std::string(name ? name : "");
  };
  for (int i = 0; i < count; ++i)
    if (channels[i]) add(channels[i]->getAlias(), channels[i]->getName());
  for (int i = 0; record && i < record->channels.count(); ++i)
    if (RegionChannelCallback *cb = record->channels[i]) add(cb->getAlias(), cb->getName());
  return names;
}

void SampleChannels::writeColor(int alias, const Color &value) {
  const int i = elementOf(alias);
  if (i < 0) return;
  values[i] = value;
  written |= uint64_t(1) << i;
}

// Depth has a field of its own and sets no bit in written; any other float is stored as a colour
// made from that one value.
void SampleChannels::writeFloat(int alias, float value) {
  if (alias == aliasZDepth) depth = value;
  else writeColor(alias, Color(value));
}

// The first add to a slot replaces its content and later ones sum: 0.2 and then 0.3 give 0.5.
void SampleChannels::addColor(int alias, const Color &value) {
  const int i = elementOf(alias);
  if (i < 0) return;
  const uint64_t bit = uint64_t(1) << i;
  values[i] = (written & bit) ? values[i] + value : value;
  written |= bit;
}

void SampleChannels::scaleLight(const Color &factor) {
  added *= factor;
  // m &= m - 1 drops the lowest set bit, so the loop visits just the written light elements: 1010
  // becomes 1000, then 0.
  for (uint64_t m = written & shading::lightElements; m; m &= m - 1) values[lowestBit(m)] *= factor;
}

void SampleChannels::scale(const Color &factor, int) {
  added *= factor;
  for (Color &v : values) v *= factor;
  // Every element counts as written from here on, so addSample visits them all, black ones
  // included.
  written = (uint64_t(1) << elementCount) - 1;
}

void SampleChannels::readChannelData(int channel, void *out) {
  const int i = elementOf(indexedAlias(channel));
  if (out && i >= 0) std::memcpy(out, &values[i], sizeof(Color));
}

void SampleChannels::setChannelValue(int channel, const void *value) {
  if (!value) return;
  Color c;
  std::memcpy(&c, value, sizeof c);
  const int alias = indexedAlias(channel);
  // An alias of 0 or more also proves the index valid, since indexedAlias gives -1 for one out of
  // range; the shift below therefore stays under indexedCount. What fails this test goes to
  // writeColor, which drops an alias that is no element.
  if (elementOf(alias) < 0 && alias >= 0 && channel < indexedCount) {
    indexed[channel] = c;
    indexedWritten |= 1u << channel;
    return;
  }
  writeColor(alias, c);
}

// The kind decides how many bytes are copied: one float for aliasZDepth, a Vector for
// aliasVelocity, otherwise a Color. An unknown kind leaves out untouched.
void SampleChannels::getValue(int kind, void *out) {
  if (!out) return;
  // The depth and motion aliases name the first hit's, for the callbacks
  // that take them from the sample.
  if (kind == fragmentAdded) std::memcpy(out, &added, sizeof(Color));
  else if (kind == aliasZDepth) std::memcpy(out, &cameraDepth, sizeof cameraDepth);
  else if (kind == aliasVelocity) std::memcpy(out, &velocity, sizeof velocity);
  if (kind == fragmentAdded || kind == aliasZDepth || kind == aliasVelocity) return;
  const int i = elementOf(kind);
  if (i >= 0) std::memcpy(out, &values[i], sizeof(Color));
}

// A whole Color is read before the kind is looked at, so value must point to that many bytes even
// for a kind that is then ignored.
void SampleChannels::setValue(int kind, const void *value) {
  if (!value) return;
  Color c;
  std::memcpy(&c, value, sizeof c);
  if (kind == fragmentAdded) added = c;
  else if (elementOf(kind) >= 0) writeColor(kind, c);
}

// Zeroes every slot whatever the masks say, but leaves the tag, both depths and the velocity,
// which restart does clear.
void SampleChannels::reset(int) {
  added = Color(0.0f);
  for (Color &v : values) v = Color(0.0f);
  for (Color &v : indexed) v = Color(0.0f);
  written = 0;
  indexedWritten = 0;
}

int SampleChannels::indexedAlias(int channel) const {
  if (!outputs || channel < 0 || channel >= outputs->channels.count()) return -1;
  RegionChannelCallback *cb = outputs->channels[channel];
  return cb && cb->getValueType() == channelColor ? cb->getAlias() : -1;
}

Color *SampleChannels::writableValue(int i) {
  if (i < 0) return nullptr;
  // The caller's store through the pointer can't be seen here, so the bit is set beforehand.
  written |= uint64_t(1) << i;
  return &values[i];
}

void PixelSums::addSampleValues(const ValueChannels &v, bool hit, const ChannelSample &sample,
                                const ChannelHitObject *object, int x, int y, float w) {
  for (int k = 0; k < v.count; ++k) {
    RegionChannelCallback *cb = v.callbacks[k];
    // Raw values are at most three floats; the spare room keeps a careless
    // callback inside the buffer.
    alignas(8) unsigned char raw[32] = {};
    Color value(0.0f);
    if (hit) {
      // The callback also gets the current record, so this must run before current is restarted
      // for the next sample.
      cb->getValue(x, y, raw, object, &sample, &current, cb->getAlias());
      cb->convertValue(&value, raw);
    } else {
      cb->resetValue(&value, 1);
    }
    // Misses are weighted too: a hit value of 4 at weight 0.75 and a reset value of 0 at 0.25 sum
    // to 3.
    sampleValues[k] += value * w;
  }
}

void PixelSums::restart() {
  color = alpha = Color(0.0f);
  depth = cameraDepth = weight = 0.0f;
  velocity = Vector(0.0f, 0.0f, 0.0f);
  samples = 0;
  written = 0;
  indexedWritten = 0;
  renderID = -1;
  normal = Vector(0.0f, 0.0f, 0.0f);
  // These sums have no written mask to hide old values, so they must be zeroed here.
  for (Color &v : sampleValues) v = Color(0.0f);
}

} // namespace LUtils
