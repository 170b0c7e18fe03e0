// ChannelBufferInfo: a region's record of one render channel.
#pragma once

#include "core/src/framebuffer/channel_store.h"
#include "lumo/render_channel.h"

namespace LUtils {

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
