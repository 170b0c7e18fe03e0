// The enumeration callbacks of the plug-in model: call returns non-zero to go
// on and 0 to stop.
#pragma once

namespace LUtils {

class PluginDesc;
class PluginLibDesc;
class Plugin;

class EnumPluginDescCallback {
public:
  virtual int call(PluginDesc *desc) = 0;

protected:
  ~EnumPluginDescCallback() = default;
};

class EnumLibraryCallback {
public:
  virtual int call(PluginLibDesc *lib) = 0;

protected:
  ~EnumLibraryCallback() = default;
};

class EnumPluginCallback {
public:
  virtual int call(Plugin *plugin) = 0;

protected:
  ~EnumPluginCallback() = default;
};

} // namespace LUtils
