// ParamPart: an interface object that lives inside the parameter that hands
// it out through newInterface.
#pragma once

#include "utils/plugin/plugin_base.h"

namespace LUtils {

// getPlugin answers the owning parameter; release gives nothing back, since
// the part lives and dies with its parameter.
template <class Iface, class Owner> class ParamPart : public Iface {
public:
  ParamPart(Owner *owner, PluginBase *plugin) : owner_(owner), plugin_(plugin) {}
  ParamPart(const ParamPart &) = delete;
  ParamPart &operator=(const ParamPart &) = delete;
  PluginBase *getPlugin() override { return plugin_; }
  void release() override {}

protected:
  Owner *owner_;

private:
  PluginBase *plugin_;
};

} // namespace LUtils
