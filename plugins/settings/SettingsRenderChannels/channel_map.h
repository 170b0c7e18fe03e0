// The frame-buffer channels known by name: one shared callback per channel,
// made the first time any name is looked up and kept until the library
// unloads.
#pragma once

#include "plugins/settings/base/channel_callbacks.h"

namespace LUtils {

// The callback of a channel name, compared ignoring ASCII case; null for a
// name the table does not know. Safe from any thread: the table is built
// once, by whichever lookup comes first.
RegionChannelCallback *findChannelCallback(const char *name);

// The name of the known channel closest to a name the table does not know
// (a misspelling's), or null.
const char *closestChannelName(const char *name);

// The shared Z-depth callback ("ZDepth"), whose range the settings set.
ZDepthChannelCallback *sharedZDepthCallback();

} // namespace LUtils
