// The default global light manager: it collects the scene's lights at the
// start of each frame; evaluating them comes with shading.
#include <vector>

#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/render_interfaces.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

namespace {

class DefaultGlobalLightManager : public LumoGlobalLightManager {
public:
  void frameBegin(LumoRenderer *renderer) override {
    lights.clear();
    // The core hands its own renderer to the managers it drives.
    auto *r = static_cast<LumoPluginRenderer *>(renderer);
    if (!r || !r->getPluginManager()) return;
    struct Collect : EnumPluginCallback {
      int call(Plugin *p) override {
        if (PluginInterface *l = p->newInterface(EXT_LIGHT)) out->push_back(l);
        return 1;
      }
      std::vector<PluginInterface *> *out;
    } collect;
    collect.out = &lights;
    r->getPluginManager()->enumPlugins(&collect);
  }
  void frameEnd(LumoRenderer *) override { lights.clear(); }
  int getNumLights() override { return int(lights.size()); }
  PluginInterface *getLight(int i) override {
    return i >= 0 && i < int(lights.size()) ? lights[size_t(i)] : nullptr;
  }

private:
  std::vector<PluginInterface *> lights;
};

} // namespace

LumoGlobalLightManager *newDefaultGlobalLightManager() { return new DefaultGlobalLightManager; }
void deleteDefaultGlobalLightManager(LumoGlobalLightManager *manager) { delete manager; }

} // namespace LUtils
