// Messages about a scene in one line, and the closest known name.
#include "lumo/scene_message.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace LUtils {

namespace {

// Appends into a fixed buffer, counting what did not fit.
class Line {
public:
  Line(char *out, int size) : out_(out), size_(size > 0 && out ? size_t(size) : 0) {
    if (size_) out_[0] = '\0';
  }
  void text(const char *s) {
    if (!s) return;
    for (; *s; ++s) put(static_cast<unsigned char>(*s) < 0x20 || *s == 0x7f ? ' ' : *s);
  }
  void number(int n) {
    char digits[16];
    int k = 0;
    unsigned v = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do digits[k++] = char('0' + v % 10);
    while ((v /= 10) != 0);
    if (n < 0) put('-');
    while (k > 0) put(digits[--k]);
  }
  int length() const { return int(std::min<size_t>(length_, 0x7fffffff)); }

private:
  void put(char c) {
    if (length_ + 1 < size_) {
      out_[length_] = c;
      out_[length_ + 1] = '\0';
    }
    ++length_;
  }
  char *out_;
  size_t size_;
  size_t length_ = 0;
};

bool given(const char *s) { return s && *s; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// At most this many edits make a name close (closestName).
constexpr int kMaxEdits = 3;

// The optimal string alignment distance of a and b (case ignored), or
// limit + 1 once it must exceed limit. Only cells within limit of the
// diagonal can stay within it, so each row holds 2 * limit + 1 of them: the
// cost is the length times the band, whatever the names hold.
int editDistance(const char *a, size_t n, const char *b, size_t m, int limit) {
  const int inf = limit + 1;
  if (limit < 0 || (n > m ? n - m : m - n) > size_t(limit)) return inf;
  const long band = 2L * limit + 1;
  int rows[3][2 * kMaxEdits + 1];
  // D(i, j) of a row kept in rows, inf outside the band or the names.
  auto get = [&](long i, long j) {
    const long k = j - i + limit;
    if (i < 0 || j < 0 || size_t(j) > m || k < 0 || k >= band) return inf;
    return rows[i % 3][k];
  };
  for (long k = 0; k < band; ++k) {
    const long j = k - limit;
    rows[0][k] = j >= 0 && size_t(j) <= m ? int(std::min<long>(j, inf)) : inf;
  }
  for (long i = 1; size_t(i) <= n; ++i) {
    int *row = rows[i % 3];
    int best = inf;
    for (long k = 0; k < band; ++k) {
      const long j = i + k - limit;
      int d = inf;
      if (j == 0) d = int(std::min<long>(i, inf));
      else if (j > 0 && size_t(j) <= m) {
        const bool same = lower(a[i - 1]) == lower(b[j - 1]);
        d = std::min({get(i - 1, j) + 1, k > 0 ? row[k - 1] + 1 : inf, get(i - 1, j - 1) + (same ? 0 : 1)});
        if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
          d = std::min(d, get(i - 2, j - 2) + 1);
        d = std::min(d, inf);
      }
      row[k] = d;
      best = std::min(best, d);
    }
    if (best > limit) return inf;
  }
  return get(long(n), long(m));
}

} // namespace

int formatSceneMessage(char *out, int size, const MessagePlace &where, const char *text, const char *suggestion) {
  Line line(out, size);
  if (given(where.file)) {
    line.text(where.file);
    if (where.line > 0) {
      line.text(":");
      line.number(where.line);
    }
    line.text(": ");
  }
  bool subject = false;
  if (given(where.pluginType)) {
    line.text(where.pluginType);
    if (given(where.instance)) {
      line.text(" (instance ");
      line.text(where.instance);
      line.text(")");
    }
    subject = true;
  } else if (given(where.instance)) {
    line.text("instance ");
    line.text(where.instance);
    subject = true;
  }
  if (given(where.parameter)) {
    line.text(subject ? ", parameter " : "parameter ");
    line.text(where.parameter);
    subject = true;
  }
  if (subject) line.text(": ");
  line.text(text);
  if (given(suggestion)) {
    line.text("; did you mean ");
    line.text(suggestion);
    line.text("?");
  }
  return line.length();
}

std::string sceneMessage(const MessagePlace &where, const char *text, const char *suggestion) {
  const int n = formatSceneMessage(nullptr, 0, where, text, suggestion);
  try {
    std::string s(size_t(n) + 1, '\0');
    formatSceneMessage(&s[0], n + 1, where, text, suggestion);
    s.resize(size_t(n));
    return s;
  } catch (const std::bad_alloc &) {
    return std::string();
  }
}

int closestName(const char *givenName, const char *const *names, int count) {
  if (!givenName || !names) return -1;
  const size_t n = std::strlen(givenName);
  const int limit = int(std::clamp<size_t>(n / 3, 1, kMaxEdits));
  int best = -1, bestDistance = limit + 1;
  for (int i = 0; i < count && bestDistance > 0; ++i) {
    if (!names[i]) continue;
    const int d = editDistance(givenName, n, names[i], std::strlen(names[i]), bestDistance - 1);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

} // namespace LUtils
