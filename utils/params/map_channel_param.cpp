// Depth-dependent reads of the mapping-channel list.
#include "utils/params/map_channel_param.h"

namespace LUtils {

// Answers reads of a nested list from saved state: openList stores a channel position, then a
// part, and the getters choose their result by depth_ and openPart_. openChannel turns the stored
// position into a channel or null, which the getters read as zero or empty. getChannel stands
// apart: it searches by channel number, not position, whatever is open.
MapChannel *MapChannelParam::getChannel(int idx) {
  for (int i = 0; i < channels_.count(); i++)
    if (channels_[i].idx == idx) return channels_.item(i);
  return nullptr;
}

MapChannel *MapChannelParam::openChannel() {
  // openList stores its index unchecked, so the range is tested here at each read.
  return openChannel_ >= 0 && openChannel_ < channels_.count() ? channels_.item(openChannel_) : nullptr;
}

int MapChannelParam::openList(int i) {
  // openList(4) then openList(1) leaves openChannel_ 4, openPart_ 1 and depth_ 2. Deeper calls
  // change only depth_, so closing back to depth 2 finds the same part.
  if (depth_ == 0) openChannel_ = i;
  else if (depth_ == 1) openPart_ = i;
  return ++depth_;
}

int MapChannelParam::getCount(double) {
  if (depth_ == 1) return 3;
  if (depth_ == 2) {
    MapChannel *c = openChannel();
    switch (openPart_) {
    case 0: return -1;
    case 1: return c ? c->verts.count() : 0;
    case 2: return c ? c->faces.count() : 0;
    default: break;
    }
  }
  return channels_.count();
}

LumoParameterType MapChannelParam::getType(int i, double) {
  if (depth_ == 0 || depth_ == 1) return paramtype_list;
  if (depth_ == 2) {
    // By the index asked for, not by the open part.
    if (i == 0 || i == 2) return paramtype_int;
    if (i == 1) return paramtype_vector;
  }
  return paramtype_unspecified;
}

int MapChannelParam::getInt(int, double) {
  if (depth_ != 1 && depth_ != 2) return 0;
  MapChannel *c = openChannel();
  return c ? c->idx : 0;
}

Vector MapChannelParam::getVector(int i, double) {
  MapChannel *c = depth_ == 2 && openPart_ == 1 ? openChannel() : nullptr;
  if (!c || i < 0 || i >= c->verts.count()) return Vector(0.0f, 0.0f, 0.0f);
  return c->verts[i];
}

VectorList MapChannelParam::getVectorList(double) {
  VectorList list;
  MapChannel *c = depth_ == 2 && openPart_ == 1 ? openChannel() : nullptr;
  if (c) list.wrap(c->verts.data(), c->verts.count());
  return list;
}

IntList MapChannelParam::getIntList(double) {
  IntList list;
  MapChannel *c = depth_ == 2 && openPart_ == 2 ? openChannel() : nullptr;
  if (c) list.wrap(c->faces.data(), c->faces.count());
  return list;
}

} // namespace LUtils
