// The render-channel indices of a plug-in's `channels` list, gathered at
// renderBegin, when the channels have registered with the sequence.
#pragma once

#include "utils/containers/table.h"

namespace LUtils {

class LumoPluginList;

// Empties `indices`, then appends the channel index of every entry of
// `channels` that answers EXT_RENDER_CHANNEL, in list order.
void collectChannelIndices(const LumoPluginList &channels, Table<int> &indices);

} // namespace LUtils
