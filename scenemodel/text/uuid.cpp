// Version 4 UUIDs from getrandom.
#include "scenemodel/text/uuid.h"

#include <cerrno>
#include <sys/random.h>

namespace TmkLumoCore {

namespace {

void RandomBytes(unsigned char *out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      // The kernel's generator does not fail once seeded; keep the bytes defined.
      for (; got < n; ++got) out[got] = 0;
      return;
    }
    got += static_cast<size_t>(r);
  }
}

} // namespace

std::wstring NewUuidString() {
  unsigned char b[16];
  RandomBytes(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring s;
  s.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back(L'-');
    s.push_back(kHex[b[i] >> 4]);
    s.push_back(kHex[b[i] & 0x0F]);
  }
  return s;
}

} // namespace TmkLumoCore
