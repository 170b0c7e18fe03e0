// The render-channel indices of a `channels` list.
#include "plugins/brdf/base/channel_indices.h"

#include "lumo/interface_ids.h"
#include "lumo/plugin_list.h"
#include "lumo/render_interfaces.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

// Turns a plug-in list into the render-channel indices of its entries. Null entries and plug-ins
// without the interface are skipped, so positions in the result can differ from positions in the
// list.
void collectChannelIndices(const LumoPluginList &channels, Table<int> &indices) {
  indices.setCount(0);
  for (int i = 0; i < channels.count(); ++i) {
    PluginBase *p = channels.get(i);
    auto *rc = p ? static_cast<RenderChannelInterface *>(p->newInterface(EXT_RENDER_CHANNEL)) : nullptr;
    if (rc) indices.append(rc->getChannelIndex());
  }
}

} // namespace LUtils
