// ChannelBufferInfo: a region's record of one render channel.
#pragma once

#include "lumo/render_channel.h"
#include "core/src/framebuffer/channel_store.h"

namespace LUtils {

// Bytes per pixel of a channel data type (RenderChannelType); 0 for others.
inline int channelTypeSize(int type) {
  switch (type) {
  case channelFloat: return 4;
  case channelColor: return 12;
  case channelVec2: return 8;
  case channelPacked: return 4;
  case channelNormal: return 12;
  default: return 0;
  }
}

// Plain record kept in the region's table; the region frees `store` and
// never the channel object, which belongs to the core.
struct ChannelBufferInfo {
  static constexpr int kNameSize = 64;

  int type = channelFloat;
  char name[kNameSize] = {};
  int alias = -1;
  ChannelStore *store = nullptr;
  RenderChannel *channel = nullptr;
  int dataOffset = 0; // of this channel's part in a fragment's data record
  int dataSize = 0;   // 0 with channelNoFragmentData, else the type's size
  int flags = 0;      // RenderChannelFlags
};

} // namespace LUtils
