// lumo_RenderChannelMultiMatte: a channel that shows three chosen objects (or
// materials) as pure red, green and blue, weighted by their opacity.
#include <algorithm>

#include "lumo/lumo_context.h"
#include "lumo/shading/shade_data.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/channel_callbacks.h"
#include "plugins/settings/base/render_channel_base.h"

namespace LUtils {

// The shader goes in only once the channel has its index; render end gives
// the sequence its previous shader back.
class RenderChannelMultiMatte : public RenderChannelBase, public ChainedShader {
public:
  explicit RenderChannelMultiMatte(LumoPluginDesc *desc) : RenderChannelBase(desc) {}
  static void params(LumoSDK::Params<RenderChannelMultiMatte> p) {
    using M = RenderChannelMultiMatte;
    p.add("name", &M::name, "MultiMatte");
    p.add("red_id", &M::red_id, 0,
          "The object ID that will be written as the red channel (0 to disable the red channel)");
    p.add("green_id", &M::green_id, 0,
          "The object ID that will be written as the green channel (0 to disable the green channel)");
    p.add("blue_id", &M::blue_id, 0,
          "The object ID that will be written as the blue channel (0 to disable the blue channel)");
    p.add("use_mtl_id", &M::use_mtl_id, false, "true to use the material IDs instead of the object IDs");
  }

  void shade(LumoContext &rc) override {
    shadeBefore(rc);
    Fragment *out = rc.getGBufferFragment();
    if (!out) return;
    const int id = hitID(rc);
    // A later match wins: with equal ids blue over green over red.
    Color w(0.0f);
    if (red_id != 0 && red_id == id) w = Color(1.0f, 0.0f, 0.0f);
    if (green_id != 0 && green_id == id) w = Color(0.0f, 1.0f, 0.0f);
    if (blue_id != 0 && blue_id == id) w = Color(0.0f, 0.0f, 1.0f);
    const Color &t = rc.shadeResult.transparency;
    for (int i = 0; i < 3; ++i) w[i] *= std::max(0.0f, 1.0f - t[i]);
    out->setIndexedChannel(getChannelIndex(), w);
  }
  void renderEnd(LumoRenderer *) override { uninstall(); }

protected:
  RegionChannelCallback *configure() override {
    callback.setName(name);
    callback.alias = 1000;
    callback.colorMapping = false;
    return &callback;
  }
  void appended(LumoSequenceData *sdata) override { install(sdata); }

private:
  // The hit's object (or material) id; 0 when its shade data has none.
  int hitID(const LumoContext &rc) const {
    auto *data = static_cast<PluginBase *>(rc.hit.lumoShadeData);
    auto *ids =
        data ? static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA)) : nullptr;
    if (!ids || !ids->hasIDs(rc)) return 0;
    return use_mtl_id ? ids->getMaterialID(rc) : ids->getObjectID(0);
  }

  ColorElementChannelCallback callback;
  char *name;
  int red_id;
  int green_id;
  int blue_id;
  int use_mtl_id;
};

struct RenderChannelMultiMatteDesc : LumoSDK::TypeDesc<RenderChannelMultiMatte> {
  RenderChannelMultiMatteDesc()
      : TypeDesc("RenderChannelMultiMatte", 2008121101, {EXT_RENDER_CHANNEL, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils

using namespace LUtils;

LUMO_PLUGIN_LIBRARY("RenderChannelMultiMatte", "MultiMatte render channel for Lumo", RenderChannelMultiMatteDesc);
