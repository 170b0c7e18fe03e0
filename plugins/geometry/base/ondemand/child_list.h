// ChildList and addChild: how an on-demand primitive keeps the pooled
// primitives its expand creates, and the one way such a child is made.
#pragma once

namespace LUtils {

class GeometryGenerator;

// The children of one owner, chained through each child's `next`: head is the
// most recently added, tail the first added since the list was last emptied.
// Changed only by the thread that expands or collapses the owner; no lock.
template <class T> struct ChildList {
  T *head = nullptr;
  T *tail = nullptr;

  bool empty() const { return head == nullptr; }
};

// A child of class T from T's pool, constructed, pushed on the front of list,
// with owner and id set; the vertex data is the caller's to fill. T has the
// pooled class shape: class-level new and delete over its pool, `owner` and
// `id` from GeometryGenerator and a `next` link.
template <class T> T *addChild(ChildList<T> &list, GeometryGenerator *owner, int id) {
  T *obj = new T;
  obj->next = list.head;
  list.head = obj;
  if (!list.tail) list.tail = obj;
  obj->owner = owner;
  obj->id = id;
  return obj;
}

// Destroys every child of list through its class (so back to its pool) and
// empties the list. The number of children freed.
template <class T> int freeChildren(ChildList<T> &list) {
  int n = 0;
  for (T *c = list.head; c;) {
    T *next = c->next;
    delete c;
    c = next;
    n++;
  }
  list.head = list.tail = nullptr;
  return n;
}

} // namespace LUtils
