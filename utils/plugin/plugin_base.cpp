// PluginBase's interface list, PluginInterface::release and queryInterface.
#include "utils/plugin/plugin_base.h"

#include <new>

namespace LUtils {

// Manages interface registrations in a linked list: addInterface prepends, and newInterface
// returns the first match, so a later registration hides an earlier one with the same id.
// PluginInterface::release passes an interface back to its owner's deleteInterface. The destructor
// frees every node but releases only owned interfaces.
void PluginInterface::release() {
  if (PluginBase *owner = getPlugin()) owner->deleteInterface(this);
}

PluginBase::~PluginBase() {
  // Reverse the newest-first list so that owned interfaces are released in
  // the order they were added.
  Node *oldest = nullptr;
  while (head) {
    Node *n = head;
    head = n->next;
    n->next = oldest;
    oldest = n;
  }
  while (oldest) {
    Node *n = oldest;
    oldest = n->next;
    if (n->owned && n->iface) n->iface->release();
    delete n;
  }
}

PluginInterface *PluginBase::newInterface(uint64_t id) {
  for (Node *n = head; n; n = n->next)
    if (n->iface && n->iface->getInterfaceID() == id) return n->iface;
  return nullptr;
}

int PluginBase::addInterface(PluginInterface *iface, int owned) {
  Node *n = new (std::nothrow) Node{iface, owned, head};
  if (!n) return 0;
  head = n;
  return 1;
}

int PluginBase::removeInterface(PluginInterface *iface) {
  // link addresses the pointer that leads to a node, so removing the head needs no special case;
  // of duplicate registrations only the newest goes.
  for (Node **link = &head; *link; link = &(*link)->next) {
    if ((*link)->iface == iface) {
      Node *n = *link;
      *link = n->next;
      delete n;
      return 1;
    }
  }
  return 0;
}

PluginInterface *queryInterface(PluginBase *obj, uint64_t id) { return obj ? obj->newInterface(id) : nullptr; }

} // namespace LUtils
