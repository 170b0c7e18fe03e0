// The renderer plug-in bases: LumoPluginInterface (EXT_LUMO_PLUGIN, the
// instance's parameter list and frame hooks), LumoPlugin (the instance base)
// and LumoPluginDesc (the descriptor base that attaches a type to the host).
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/parameter_list.h"
#include "lumo/plugin_list.h"
#include "utils/plugin/plugin.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoParameterList;
class LumoParameterListDesc;
class LumoPluginDesc;
class LumoPluginParameter;
class LumoRenderer;

// The EXT_LUMO_PLUGIN interface of every renderer plug-in instance, a
// sub-object of the instance. It holds the descriptor (not owned) and the
// instance's parameter list (owned, made by the descriptor's description).
// The core calls the hooks on one thread while no evaluation runs; the
// getters may be called from any thread. The operations keep this order.
class LumoPluginInterface : public PluginInterface {
public:
  // Creates the parameter list when desc has a description.
  explicit LumoPluginInterface(LumoPluginDesc *desc);
  // Gives the list back through the descriptor's description.
  ~LumoPluginInterface() override;
  LumoPluginInterface(const LumoPluginInterface &) = delete;
  LumoPluginInterface &operator=(const LumoPluginInterface &) = delete;

  uint64_t getInterfaceID() override { return EXT_LUMO_PLUGIN; }
  const char *getInterfaceName() override { return "EXT_LUMO_PLUGIN"; }

  virtual void renderBegin(LumoRenderer *) {}
  virtual void renderEnd(LumoRenderer *) {}
  // Caches the bound members at the frame time of the renderer's frame data
  // (0 without a renderer or frame data). Overrides call it first.
  virtual void frameBegin(LumoRenderer *renderer);
  virtual void frameEnd(LumoRenderer *) {}
  // The list's setParameter; 0 without a list.
  virtual int setParameter(LumoPluginParameter *param);
  // The list's getParam; null without a list.
  virtual LumoPluginParameter *getParameter(const char *name);

  LumoPluginDesc *getDesc() const { return desc; }
  LumoParameterList *getParameterList() const { return paramList; }

protected:
  LumoPluginDesc *desc;
  LumoParameterList *paramList;
};

// The base of every renderer plug-in instance: a Plugin whose EXT_LUMO_PLUGIN
// answer is its LumoPluginInterface part. getPlugin of that part stays for the
// plug-in class to answer (normally "return this").
class LumoPlugin : public Plugin, public LumoPluginInterface {
public:
  explicit LumoPlugin(LumoPluginDesc *desc);
  ~LumoPlugin() override;

  // EXT_LUMO_PLUGIN gives the LumoPluginInterface part; any other id (all 64
  // bits compared) the registered-interface list.
  PluginInterface *newInterface(uint64_t id) override;
  PluginDesc *getPluginDesc() override;
};

// The descriptor base of renderer plug-in types. It keeps the type's
// parameter description without owning it. attach and detach are not
// counted: a second attach registers the type again.
class LumoPluginDesc : public PluginDesc {
public:
  explicit LumoPluginDesc(LumoParameterListDesc *params = nullptr) : paramDesc(params) {}

  // With a host: registers this descriptor (host slot 5), then its parameter
  // description. A null host does nothing.
  void attach(PluginHost *host) override;
  // With a host: removes this descriptor (host slot 6). The parameter
  // registration stays.
  void detach(PluginHost *host) override;

  LumoParameterListDesc *getParamDesc() const { return paramDesc; }

protected:
  void setParamDesc(LumoParameterListDesc *params) { paramDesc = params; }

private:
  LumoParameterListDesc *paramDesc;
};

// The renderer plug-in that obj is (its EXT_LUMO_PLUGIN answer's owner), or
// null for a null obj or one that does not answer EXT_LUMO_PLUGIN.
LumoPlugin *getLumoPlugin(PluginBase *obj);

} // namespace LUtils
