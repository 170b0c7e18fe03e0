// Bodies of the renderer plug-in bases: parameter-list ownership, the frame
// caching hook and the descriptor's attach and detach.
#include "lumo/lumo_plugin.h"

#include "lumo/frame_data.h"
#include "lumo/parameter_list.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "lumo/renderer.h"

namespace LUtils {

// paramList stays null when there is no descriptor, no parameter table or no memory for the list;
// the methods below test for that.
LumoPluginInterface::LumoPluginInterface(LumoPluginDesc *d) : desc(d), paramList(nullptr) {
  if (desc && desc->getParamDesc()) paramList = desc->getParamDesc()->newParameterList();
  if (paramList) paramList->setOwner(this);
}

LumoPluginInterface::~LumoPluginInterface() {
  if (desc && paramList) {
    // The list goes back to the table that made it, so the descriptor and its table must outlive
    // the plug-in.
    desc->getParamDesc()->deleteParameterList(paramList);
    paramList = nullptr;
  }
}

// Caches the parameters for the frame's time, or for time 0 when there is no renderer or no frame
// data.
void LumoPluginInterface::frameBegin(LumoRenderer *renderer) {
  if (!paramList) return;
  double t = 0.0;
  if (renderer) {
    LumoFrameData *frame = renderer->getFrameData();
    if (frame) t = frame->t;
  }
  paramList->cacheParams(t);
}

int LumoPluginInterface::setParameter(LumoPluginParameter *param) {
  return paramList ? paramList->setParameter(param) : 0;
}

LumoPluginParameter *LumoPluginInterface::getParameter(const char *name) {
  return paramList ? paramList->getParam(name) : nullptr;
}

LumoPlugin::LumoPlugin(LumoPluginDesc *d) : Plugin(), LumoPluginInterface(d) {}

LumoPlugin::~LumoPlugin() = default;

PluginInterface *LumoPlugin::newInterface(uint64_t id) {
  // The cast selects the LumoPluginInterface base, and getLumoPlugin() retraces the same path
  // backwards; change the two together.
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

PluginDesc *LumoPlugin::getPluginDesc() { return desc; }

// The descriptor is registered first, then its parameter table is attached to it, if it has one.
void LumoPluginDesc::attach(PluginHost *host) {
  if (!host) return;
  host->registerPluginDesc(this);
  if (paramDesc) paramDesc->registerParameters(host, this);
}

void LumoPluginDesc::detach(PluginHost *host) {
  if (host) host->unregisterPluginDesc(this);
}

// The casts down are unchecked: they hold only if whatever answers EXT_LUMO_PLUGIN really is a
// LumoPlugin. Null comes back for a null object or one that doesn't answer.
LumoPlugin *getLumoPlugin(PluginBase *obj) {
  if (!obj) return nullptr;
  PluginInterface *iface = obj->newInterface(EXT_LUMO_PLUGIN);
  if (!iface) return nullptr;
  return static_cast<LumoPlugin *>(static_cast<LumoPluginInterface *>(iface));
}

} // namespace LUtils
