// StringElement: one element of a string table, a shared, reference-counted
// copy of a C text. Copies share the text; the last one frees it.
#pragma once

namespace LUtils {

class StringElement {
public:
  StringElement() = default;
  explicit StringElement(const char *text) { set(text); }
  StringElement(const StringElement &o);
  StringElement &operator=(const StringElement &o);
  ~StringElement() { clear(); }

  // Replaces the text by a fresh copy of text (null makes the element null).
  void set(const char *text);
  void clear();
  // The text, or null.
  const char *get() const;
  bool isNull() const { return buf == nullptr; }
  // Number of elements sharing the text; 0 for a null element.
  int shareCount() const;

private:
  struct Buffer {
    char *text; // malloc'd
    int refCount;
  };
  Buffer *buf = nullptr;
};

} // namespace LUtils
