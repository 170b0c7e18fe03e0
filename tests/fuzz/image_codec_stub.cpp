// The image codec module left out of the image reader's fuzz harnesses: the
// files it would decode are the module's own reader's (OpenImageIO), not
// the core's, and loading it costs each process a third of a second.
#include <string>

#include "core/src/imageio/image_backend.h"

namespace LUtils {

ImageCodec *imageCodec(std::string &error) {
  error = "decoded by the codec module";
  return nullptr;
}

} // namespace LUtils
