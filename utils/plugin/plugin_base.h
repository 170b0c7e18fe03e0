// PluginBase: an object that can be asked for interfaces by a 64-bit id. The
// base of plug-ins, descriptors, parameters and the plug-in manager.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// Holds a list of registered interfaces, newest first. The list is built while
// the object is set up; afterwards newInterface only reads it, so any number
// of threads may ask at once. addInterface and removeInterface run alone.
// Virtual operations keep this order.
class PluginBase {
public:
  PluginBase() = default;
  // A copy starts with no interfaces of its own; assignment keeps the target's.
  PluginBase(const PluginBase &) {}
  PluginBase &operator=(const PluginBase &) { return *this; }
  // Releases owned interfaces in the order they were added. By then the
  // object's deleteInterface is this base's (which does nothing), so derived
  // classes delete interfaces that need deleting before.
  virtual ~PluginBase();
  // The newest registered interface with that id, or null.
  virtual PluginInterface *newInterface(uint64_t id);
  // Takes back an interface handed out by newInterface; nothing in the base.
  virtual void deleteInterface(PluginInterface *) {}
  // Registers an interface (no duplicate check); owned non-zero: release it on
  // destruction. 1, or 0 when no memory.
  virtual int addInterface(PluginInterface *iface, int owned);
  // Unregisters without releasing; 0 when it was not registered.
  virtual int removeInterface(PluginInterface *iface);

private:
  struct Node {
    PluginInterface *iface;
    int owned;
    Node *next;
  };
  Node *head = nullptr;
};

// obj's newInterface(id), or null for a null obj.
PluginInterface *queryInterface(PluginBase *obj, uint64_t id);

} // namespace LUtils
