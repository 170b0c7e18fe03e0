// PluginInterface: one interface of an object, found by a 64-bit interface id
// through PluginBase::newInterface.
#pragma once

#include <cstdint>

namespace LUtils {

class PluginBase;

// The interface every renderer plug-in answers.
constexpr uint64_t EXT_LUMO_PLUGIN = 0x7776FFFF;

// Objects cross library boundaries through these virtual operations, whose
// order never changes; never through dynamic_cast or typeid, since each
// library carries its own copy of this code.
class PluginInterface {
public:
  virtual ~PluginInterface() = default;
  virtual uint64_t getInterfaceID() = 0;
  // The object that owns this interface.
  virtual PluginBase *getPlugin() = 0;
  // A printable name such as "EXT_SETTABLE_PARAM"; null in the base.
  virtual const char *getInterfaceName() { return nullptr; }
  // Gives the interface back to its owner (deleteInterface), if it has one.
  virtual void release();
};

} // namespace LUtils
