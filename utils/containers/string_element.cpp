// StringElement: shared, reference-counted text buffers.
#include "utils/containers/string_element.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace LUtils {

StringElement::StringElement(const StringElement &o) : buf(o.buf) {
  if (buf) buf->refCount++;
}

StringElement &StringElement::operator=(const StringElement &o) {
  if (buf != o.buf) {
    // Take the new reference first: o may be held only through this buffer.
    Buffer *incoming = o.buf;
    if (incoming) incoming->refCount++;
    clear();
    buf = incoming;
  }
  return *this;
}

void StringElement::set(const char *text) {
  clear();
  if (!text) return;
  char *copy = strdup(text);
  if (!copy) throw std::bad_alloc();
  buf = new Buffer{copy, 1};
}

void StringElement::clear() {
  if (buf && --buf->refCount <= 0) {
    std::free(buf->text);
    delete buf;
  }
  buf = nullptr;
}

const char *StringElement::get() const { return buf ? buf->text : nullptr; }

int StringElement::shareCount() const { return buf ? buf->refCount : 0; }

} // namespace LUtils
