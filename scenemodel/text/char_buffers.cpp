// Bounded copies into caller buffers.
#include "scenemodel/text/char_buffers.h"

#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {

// Copies text into caller buffers, cutting at size - 1 characters to leave room for the
// terminator. Three of the copies need no more than that and share this template or its result;
// UTF-8 output has its own loop because its cut must respect character boundaries. A size of 0
// returns before size - 1 can wrap around.
template <class Char> bool CopyTerminated(const Char *text, size_t length, Char *buffer, size_t size) {
  if (size == 0) return false;
  const size_t n = length < size - 1 ? length : size - 1;
  for (size_t i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = Char(0);
  return n == length;
}

} // namespace

bool WideToCharBuffer(const std::wstring &wide, char *buffer, size_t size) {
  const std::string utf8 = WideToUtf8(wide);
  if (size == 0) return false;
  // With size 4 and "ab" plus the euro sign (E2 82 AC), n starts at 3, where 82 is a continuation
  // byte; it drops to 2, where E2 starts a character, so "ab" remains.
  size_t n = utf8.size() < size - 1 ? utf8.size() : size - 1;
  // Back off to a character boundary: continuation bytes are 10xxxxxx.
  if (n < utf8.size())
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  for (size_t i = 0; i < n; ++i) buffer[i] = utf8[i];
  buffer[n] = '\0';
  return n == utf8.size();
}

bool CopyToCharBuffer(const std::string &narrow, char *buffer, size_t size) {
  return CopyTerminated(narrow.data(), narrow.size(), buffer, size);
}

bool CopyToWideBuffer(const std::wstring &wide, wchar_t *buffer, size_t size) {
  return CopyTerminated(wide.data(), wide.size(), buffer, size);
}

bool DecodeToWideBuffer(const std::string &narrow, wchar_t *buffer, size_t size) {
  const std::wstring wide = Utf8OrAnsiToWide(narrow);
  const bool fits = CopyTerminated(wide.data(), wide.size(), buffer, size);
  if (size == 0) return false;
  // Pad as the unbounded form did, as far as the buffer reaches.
  const size_t padEnd = narrow.size() < size - 1 ? narrow.size() : size - 1;
  // A two-byte character that decodes to one gets zeros at indexes 1 and 2, given room. After a
  // cut, wide.size() exceeds padEnd and nothing is written.
  for (size_t i = wide.size(); i <= padEnd; ++i) buffer[i] = L'\0';
  return fits;
}

void CopyWideChars(wchar_t *buffer, const wchar_t *text, int n) {
  int i = 0;
  // The bound is tested first, so text[n] is never read and text of exactly n characters needs no
  // terminator.
  for (; i < n && text[i] != L'\0'; ++i) buffer[i] = text[i];
  for (; i < n; ++i) buffer[i] = L'\0';
}

} // namespace TmkLumoCore
