// Loading the image codec module once, from the folder liblumo was loaded
// from (the build's lib/ and an installed tree's lib/ alike).
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "core/src/imageio/image_backend.h"

namespace LUtils {

namespace {

std::string ownFolder() {
  Dl_info info;
  if (!::dladdr(reinterpret_cast<void *>(&imageCodec), &info) || !info.dli_fname) return "";
  const std::string self = info.dli_fname;
  const size_t slash = self.find_last_of('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

} // namespace

ImageCodec *imageCodec(std::string &error) {
  static std::once_flag once;
  static ImageCodec *codec = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    const std::string path = ownFolder() + "/" + kImageCodecLibrary;
    // Kept for the life of the process: the codec's libraries keep
    // threads and tables that must not be unloaded under them.
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char *why = ::dlerror();
      failure = "cannot load the image codec \"" + path + "\": " + (why ? why : "unknown reason");
      return;
    }
    auto entry = reinterpret_cast<ImageCodec *(*)()>(::dlsym(module, kImageCodecEntry));
    codec = entry ? entry() : nullptr;
    if (!codec) failure = "the image codec \"" + path + "\" has no entry point";
  });
  if (!codec) error = failure;
  return codec;
}

} // namespace LUtils
