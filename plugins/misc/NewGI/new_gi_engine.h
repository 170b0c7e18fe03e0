// NewGIEngine: the settings plug-in "NewGI". Its sequence hook installs the
// embedded progressive GI renderer as the sequence's global light manager,
// which from then on renders every frame itself.
#pragma once

#include "plugins/misc/NewGI/new_gi_renderer.h"
#include "plugins/sdk/params.h"
#include "plugins/settings/base/render_settings.h"

namespace LumoNewGI {

class NewGIEngine : public LUtils::LumoRenderSettings {
public:
  explicit NewGIEngine(LUtils::LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  // No parameters of its own.
  static void params(LumoSDK::Params<NewGIEngine>) {}

  void setupSequenceData(LUtils::LumoSequenceData *sdata) override;
  void renderBegin(LUtils::LumoRenderer *) override {}
  void renderEnd(LUtils::LumoRenderer *) override {}
  void frameEnd(LUtils::LumoRenderer *) override {}

  NewGIRenderer &getRenderer() { return renderer; }

private:
  NewGIRenderer renderer;
};

} // namespace LumoNewGI
