// Compressing the scene changes of a render-data buffer.
#include "plugins/rtengine/RTEngine/hub/change_part.h"

#include <zlib.h>

#include <cstdint>

#include "plugins/rtengine/RTEngine/hub/le_bytes.h"

namespace LUtils {

namespace {
// Compresses behind a four-byte gap and then fills it with the uncompressed length;
// changePartRoom() gives the buffer size that writeChangePart() needs.
constexpr size_t kLengthBytes = 4;
}

size_t changePartRoom(size_t bytes) { return kLengthBytes + compressBound(uLong(bytes)); }

size_t writeChangePart(unsigned char *out, size_t room, const unsigned char *changes, size_t bytes) {
  if (room <= kLengthBytes || bytes > UINT32_MAX) return 0;
  // Goes in as the space after the length word; compress() replaces it with the bytes written.
  uLongf packed = uLongf(room - kLengthBytes);
  if (compress(out + kLengthBytes, &packed, changes, uLong(bytes)) != Z_OK) return 0;
  putLE32(out, uint32_t(bytes));
  return kLengthBytes + packed;
}

} // namespace LUtils
