// File-name helpers.
#include "utils/system/path_names.h"

#include "utils/messages/locale_scope.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace LUtils {

namespace {

// Builds and edits file names in callers' buffers, with both slashes treated alike. The functions
// that take a size write through BoundedText, which terminates the text after each character, so
// an early return still leaves a valid string. fillFramePattern formats the number first, then
// either substitutes it or hands over to insertBeforeExtension. collapseSeparators and
// makeIdentifier have no size to check and write at most the input's length plus a terminator.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Appends to a caller's buffer of `size` bytes, keeping room for the
// terminator; everything past the room is dropped.
class BoundedText {
public:
  // A size of 0 or less gives a room of -1, so nothing is written, not even a terminator.
  BoundedText(char *out, int size) : out_(out), room_(size > 0 ? size - 1 : -1) {
    if (room_ >= 0) out_[0] = '\0';
  }
  void put(char c) {
    if (n_ < room_) {
      out_[n_++] = c;
      out_[n_] = '\0';
    }
  }
  void put(const char *s, size_t count) {
    for (size_t i = 0; i < count && s[i] != '\0'; ++i) put(s[i]);
  }
  void put(const char *s) { put(s, std::strlen(s)); }
  bool endsWith(char c) const { return n_ > 0 && out_[n_ - 1] == c; }

private:
  char *out_;
  int room_;
  int n_ = 0;
};

} // namespace

void collapseSeparators(char *path) {
  if (path == nullptr) return;
  char *w = path;
  for (const char *r = path; *r != '\0'; ++r) {
    // Looking at r[1] stays in the text because *r isn't the terminator. Writing never overtakes
    // reading, so the work can be done in place.
    if (isSeparator(*r) && isSeparator(r[1])) continue;
    *w++ = *r;
  }
  *w = '\0';
}

int makeIdentifier(const char *text, char *out) {
  int n = 0;
  if (text != nullptr) {
    for (; text[n] != '\0'; ++n) {
      const char c = text[n];
      const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      out[n] = alnum ? c : '_';
    }
  }
  out[n] = '\0';
  return n;
}

void insertBeforeExtension(const char *name, const char *insert, char *out, int size, bool addDot) {
  if (out == nullptr || size <= 0) return;
  if (name == nullptr) name = "";
  if (insert == nullptr) insert = "";
  BoundedText text(out, size);
  const size_t len = std::strlen(name);
  // The first character is never taken as the start of an extension.
  size_t dot = 0;
  // Scans back to index 1 and stops at the first dot or separator. "dir.x/name" meets the slash
  // first and so has no extension, nor has ".profile", whose dot is at index 0.
  for (size_t j = len; j-- > 1;) {
    if (name[j] == '.') dot = j;
    if (name[j] == '.' || isSeparator(name[j])) break;
  }
  if (dot == 0) {
    text.put(name);
    text.put(insert);
    return;
  }
  text.put(name, dot);
  // "img.exr" with "0007" becomes "img.0007.exr"; a stem that already ends in a dot gets no second
  // one.
  if (addDot && !text.endsWith('.') && dot < size_t(size)) text.put('.');
  text.put(insert);
  text.put(name + dot);
}

void fillFramePattern(const char *pattern, int padWidth, int frame, char *out, int size, bool addDot) {
  if (out == nullptr || size <= 0) return;
  BoundedText text(out, size);
  if (pattern == nullptr) return;
  if (padWidth <= 0) {
    for (const char *p = pattern; *p != '\0'; ++p)
      if (*p != '#') text.put(*p);
    return;
  }
  std::string number;
  {
    CLocaleScope classic;
    // The first call only measures, since a number may be wider than padWidth. The extra byte is
    // for snprintf's terminator and is cut off afterwards.
    const int len = std::snprintf(nullptr, 0, "%0*i", padWidth, frame);
    if (len < 0) return;
    number.resize(size_t(len) + 1);
    std::snprintf(&number[0], number.size(), "%0*i", padWidth, frame);
    number.resize(size_t(len));
  }
  if (std::strchr(pattern, '#') == nullptr) {
    insertBeforeExtension(pattern, number.c_str(), out, size, addDot);
    return;
  }
  for (const char *p = pattern; *p != '\0'; ++p) {
    // Each '#' receives the whole padded number, so "##" holds it twice; one '#' is enough for any
    // width.
    if (*p == '#') text.put(number.c_str());
    else text.put(*p);
  }
}

} // namespace LUtils
