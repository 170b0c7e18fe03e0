// PluginHost: the host object that the core hands to plug-in descriptors. The
// utility library passes it through unchanged and never looks into it; null is
// allowed everywhere.
#pragma once

namespace LUtils {

class PluginHost;

} // namespace LUtils
