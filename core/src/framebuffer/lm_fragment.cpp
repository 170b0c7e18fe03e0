// Sample records of LMRegionData: accumulation, layering, reset and colour
// transforms of one pixel sample and its channels' data parts.
#include "core/src/framebuffer/lm_fragment.h"

#include <cmath>
#include <cstring>

#include "core/src/framebuffer/lm_region_data.h"
#include "lumo/render_channel.h"

namespace LUtils {

namespace {

float mean(const Color &c) { return (c.r + c.g + c.b) / 3.0f; }

// Kinds whose value is one 32-bit word.
bool isWord(int kind) {
  return kind == LMFragment::kindDepth || kind == LMFragment::kindRenderId || kind == LMFragment::kindCameraDepth;
}

Color clamp01(const Color &c) {
  Color r;
  for (int i = 0; i < 3; ++i) r[i] = c[i] < 0.0f ? 0.0f : (c[i] > 1.0f ? 1.0f : c[i]);
  return r;
}

} // namespace

// Guards the arithmetic on data: the offsets in the owner's channel records mean something only
// with an owner, a record and a nonzero record size.
bool LMFragment::hasData() const { return owner && data && owner->totalDataSize > 0; }

// Maps a kind to the member that stores it. Null tells getValue, setValue and valuePointer that
// the kind is not a built-in one and can only be found among the channel aliases.
inline __attribute__((always_inline)) void *LMFragment::field(int kind) {
  switch (kind) {
  case kindColor: return &colour;
  case kindValue2: return &value2;
  case kindTransparency: return &value3;
  case kindAdded: return &value4;
  case kindDepth: return &depth;
  case kindRenderId: return &renderId;
  case kindNormal: return &normal;
  case kindValue8: return &value8;
  case kindCameraDepth: return &cameraDepth;
  case kindVelocity: return &velocity;
  default: return nullptr;
  }
}

// Searches from the last channel backwards, as getValue does, so both pick the same data part when
// several channels share an alias.
unsigned char *LMFragment::aliasData(int alias) {
  if (!hasData()) return nullptr;
  for (int i = owner->channels.count() - 1; i >= 0; --i) {
    const ChannelBufferInfo &rec = owner->channels[i];
    if (rec.alias == alias && rec.dataSize > 0) return data + rec.dataOffset;
  }
  return nullptr;
}

// The cast is unchecked, so other must be an LMFragment. Its data is addressed with this owner's
// offsets, so both records need the same channel layout. In nonzero modes v reaches only the
// channels; the built-in fields are layered without it.
void LMFragment::accumulate(Fragment *otherFragment, const Color &v, int mode) {
  LMFragment *other = static_cast<LMFragment *>(otherFragment);
  if (!other) return;
  if (hasData() && other->data) {
    for (int i = 0; i < owner->channels.count(); ++i) {
      ChannelBufferInfo &rec = owner->channels[i];
      if (rec.channel && rec.dataSize > 0)
        rec.channel->accumulateData(data + rec.dataOffset, other->data + rec.dataOffset, v, mode);
    }
  }
  if (mode != 0) {
    // Layering: other lies behind this sample and shows through its
    // transparency, which is used before it is multiplied.
    colour += other->colour * value3;
    // With value3 at 0.25, an added part of 0.8 in other contributes 0.2. If other's value3 is
    // 0.5, the product below leaves 0.125 for the next layer. value2 and value8 form a second pair
    // that works the same way.
    value4 += other->value4 * value3;
    value2 += other->value2 * value8;
    value3 *= other->value3;
    value8 *= other->value8;
    // Values that cannot be blended between layers come from the first one accumulated since the
    // last reset; the flag makes later layers leave them alone.
    if (mode == 1 && !accumulated) {
      renderId = other->renderId;
      normal = other->normal;
      depth = other->depth;
      cameraDepth = other->cameraDepth;
      velocity = other->velocity;
      weight = other->weight;
      accumulated = 1;
    }
    return;
  }
  colour += v * other->colour;
  value2 += v * other->value2;
  value4 += v * other->value4;
  value3 += v * other->value3;
  value8 += v * other->value8;
  // An id cannot be averaged, so the first contribution's id stays while the other fields are
  // summed.
  if (!accumulated) renderId = other->renderId;
  // Fields without colour components take the average weight: v of (0.5, 0.25, 0.75) gives 0.5.
  const float m = mean(v);
  normal += other->normal * m;
  depth += other->depth * m;
  cameraDepth += other->cameraDepth * m;
  velocity += other->velocity * m;
  weight += other->weight * m;
  accumulated = 1;
}

// The mode matters only to the channels; the built-in fields are multiplied in the same way for
// every mode. renderId and accumulated stay as they are.
void LMFragment::scale(const Color &v, int mode) {
  if (hasData()) {
    for (int i = 0; i < owner->channels.count(); ++i) {
      ChannelBufferInfo &rec = owner->channels[i];
      if (rec.channel && rec.dataSize > 0) rec.channel->scaleData(data + rec.dataOffset, v, mode);
    }
  }
  colour *= v;
  value2 *= v;
  value4 *= v;
  value3 *= v;
  value8 *= v;
  const float m = mean(v);
  normal *= m;
  depth *= m;
  cameraDepth *= m;
  velocity *= m;
  weight *= m;
}

void LMFragment::setColor(const Color &c) {
  if (hasData()) {
    for (int i = 0; i < owner->channels.count(); ++i) {
      ChannelBufferInfo &rec = owner->channels[i];
      if (rec.channel && rec.dataSize > 0) rec.channel->setDataColor(data + rec.dataOffset, c);
    }
  }
  colour = c;
  weight = 1.0f;
}

// out needs room for the channel's dataSize bytes. It is left untouched when the index is invalid
// or there is no data.
void LMFragment::readChannelData(int index, void *out) {
  if (!out || !hasData() || !owner->validChannel(index)) return;
  const ChannelBufferInfo &rec = owner->channels[index];
  // A channel without a data part has nothing of its own to copy.
  if (rec.dataSize > 0) std::memcpy(out, data + rec.dataOffset, size_t(rec.dataSize));
}

void LMFragment::setChannelValue(int index, const void *value) {
  if (!value || !owner || !owner->validChannel(index)) return;
  ChannelBufferInfo &rec = owner->channels[index];
  // These two aliases are stored in the sample itself, so they are handled before hasData is asked
  // and work without a data record.
  if (rec.alias == kindRenderId) {
    std::memcpy(&renderId, value, sizeof renderId);
  } else if (rec.alias == kindDepth) {
    std::memcpy(&depth, value, sizeof depth);
  } else if (rec.channel && rec.dataSize > 0 && hasData()) {
    rec.channel->setDataValue(data + rec.dataOffset, value);
  }
}

void *LMFragment::channelData(int index) {
  if (!hasData() || !owner->validChannel(index)) return nullptr;
  return data + owner->channels[index].dataOffset;
}

// The caller's buffer must fit the kind: 4 bytes for word kinds, 12 for the other built-in ones,
// and the channel's dataSize for an alias. If nothing matches, out keeps its contents.
void LMFragment::getValue(int kind, void *out) {
  if (!out) return;
  if (isWord(kind)) {
    std::memcpy(out, field(kind), 4);
  } else if (void *f = field(kind)) {
    std::memcpy(out, f, 3 * sizeof(float));
  } else {
    for (int i = hasData() ? owner->channels.count() - 1 : -1; i >= 0; --i) {
      const ChannelBufferInfo &rec = owner->channels[i];
      if (rec.alias == kind && rec.dataSize > 0) {
        std::memcpy(out, data + rec.dataOffset, size_t(rec.dataSize));
        return;
      }
    }
    // Without a data part of their own, the depth and velocity aliases name
    // the sample's camera-space depth and motion, for channel callbacks that
    // read their value by alias.
    if (kind == aliasZDepth) std::memcpy(out, &cameraDepth, sizeof cameraDepth);
    else if (kind == aliasVelocity) std::memcpy(out, &velocity, sizeof velocity);
  }
}

void LMFragment::setValue(int kind, const void *value) {
  if (!value) return;
  if (isWord(kind)) std::memcpy(field(kind), value, 4);
  else if (void *f = field(kind)) std::memcpy(f, value, 3 * sizeof(float));
  if (!hasData()) return;
  // Every channel with this alias is updated, whereas getValue reads only the last one that has a
  // data part.
  for (int i = 0; i < owner->channels.count(); ++i) {
    ChannelBufferInfo &rec = owner->channels[i];
    if (rec.alias == kind && rec.dataSize > 0 && rec.channel) rec.channel->setDataValue(data + rec.dataOffset, value);
  }
}

void *LMFragment::valuePointer(int kind) {
  if (void *f = field(kind)) return f;
  return aliasData(kind);
}

// The full form is the neutral start for layering: with value3 and value8 at 1, the first layer
// comes through whole. The other form zeroes everything that mode 0 of accumulate sums up. Tag,
// owner and data record are kept in both.
void LMFragment::reset(int full) {
  if (hasData()) {
    for (int i = 0; i < owner->channels.count(); ++i) {
      ChannelBufferInfo &rec = owner->channels[i];
      if (rec.channel && rec.dataSize > 0) rec.channel->resetData(data + rec.dataOffset, full);
    }
  }
  accumulated = 0;
  colour.makeZero();
  value2.makeZero();
  value4.makeZero();
  renderId = -1;
  if (full) {
    value3 = Color(1.0f);
    value8 = Color(1.0f);
    normal.makeZero();
    // A far-off depth for a sample that has hit nothing yet. It would swamp a weighted sum, since
    // adding 5 to it in single precision changes nothing, so the other branch starts at 0.
    depth = -1e18f;
    cameraDepth = -1e18f;
    velocity.makeZero();
    weight = 1.0f;
  } else {
    value3.makeZero();
    value8.makeZero();
    normal.makeZero();
    depth = 0.0f;
    cameraDepth = 0.0f;
    velocity.makeZero();
    weight = 0.0f;
  }
}

Color LMFragment::applyWeighted(ColorTransform *transform, const Color &c, const Color &factor, double a, double b) {
  Color divided = c;
  // For c of 0.2 and a factor of 0.5 the transform sees 0.4; if it returns 0.6, the result is 0.3.
  // The threshold avoids dividing by zero, and multiplying by such a tiny factor afterwards makes
  // that component vanish almost entirely.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(factor[i]) > 1e-12f) divided[i] /= factor[i];
  return transform->apply(divided, a, b, 0) * factor;
}

void LMFragment::filter(ColorTransform *transform, int mode, double a, double b) {
  if (hasData()) {
    for (int i = 0; i < owner->channels.count(); ++i) {
      ChannelBufferInfo &rec = owner->channels[i];
      if (rec.channel && rec.dataSize > 0) rec.channel->filterData(data + rec.dataOffset, transform, mode, a, b);
    }
  }
  // Only the built-in colours need a transform here; the channels have already been called, with
  // whatever pointer was passed.
  if (!transform) return;
  const Color t = clamp01(value3);
  const bool added = transform->treatsAddedPart() != 0;
  if (added && mode != 1) {
    // Both parts are mapped as one sum. value4 must then be zero, because totals adds it to colour
    // again and would count it twice.
    colour = transform->apply(colour + value4, a, b, 0);
    value4.makeZero();
    return;
  }
  // The colour is mapped as if the sample were opaque, then covered again.
  Color f;
  // A transparency of 0.25 gives a coverage of 0.75, so a colour of 0.3 is mapped as 0.4 and then
  // multiplied by 0.75.
  for (int i = 0; i < 3; ++i) f[i] = 1.0f - t[i] > 0.0f ? 1.0f - t[i] : 0.0f;
  colour = applyWeighted(transform, colour, f, a, b);
  // The added part is weighted by the transparency instead of the coverage. Transforms that do not
  // treat it leave value4 unchanged.
  if (added) value4 = applyWeighted(transform, value4, t, a, b);
}

void LMFragment::totals(AColor *out) {
  if (!out) return;
  out->color = colour + value4;
  // Starts from the average of value2, then each channel with data adds its largest colour
  // component: (0.3, 0.6, 0.9) and one channel peaking at 0.2 give 0.8. The sum is not clamped and
  // may exceed 1.
  float alpha = mean(value2);
  if (hasData()) {
    for (int i = 0; i < owner->channels.count(); ++i) {
      ChannelBufferInfo &rec = owner->channels[i];
      if (rec.channel && rec.dataSize > 0) alpha += rec.channel->readDataColor(data + rec.dataOffset).maxComponent();
    }
  }
  out->alpha = alpha;
}

} // namespace LUtils
