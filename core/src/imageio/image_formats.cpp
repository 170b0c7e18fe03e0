// The image formats by extension, and whether a path can take an image.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "lumo/image_file.h"

namespace LUtils {

namespace {

using T = ImageSampleType;

// Tells which image format a path names and whether an image can be written there. The lower-cased
// extension is looked up in a fixed table, whose rows also list the sample types a format takes.
// canWriteImageFile goes from format to sample type, tiles, folder and target, and stops at the
// first obstacle with its reason in error. It only inspects the file system and creates nothing.
std::string lowerExtension(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/image" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  // A name that is only an extension (".png") names no image.
  if (dot == 0 || (slash != std::string::npos && dot == slash + 1)) return "";
  std::string ext = path.substr(dot + 1);
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// "img.png" gives ".", "/img.png" gives "/" and "/tmp/img.png" gives "/tmp", so the result is
// never empty.
std::string folderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

const std::vector<ImageFormat> &imageFormats() {
  // The first sample type in a row is the format's default, so its order matters: OpenEXR defaults
  // to float32, TIFF to uint8. The table is built once and stays unchanged, which keeps pointers
  // to its rows valid.
  static const std::vector<ImageFormat> formats = {
      {"PNG", {"png"}, {T::uint8, T::uint16}, true, true, false},
      {"BMP", {"bmp"}, {T::uint8}, true, true, false},
      {"Targa", {"tga"}, {T::uint8}, true, true, false},
      {"Radiance HDR", {"hdr"}, {T::rgbe}, false, false, false},
      {"SGI", {"sgi", "rgb", "rgba"}, {T::uint8, T::uint16}, true, true, false},
      {"JPEG", {"jpg", "jpeg"}, {T::uint8}, false, true, false},
      {"OpenEXR", {"exr"}, {T::float32, T::half}, true, true, true},
      {"SoftImage PIC", {"pic"}, {T::uint8}, true, false, false},
      {"TIFF", {"tif", "tiff"}, {T::uint8, T::uint16, T::float32}, true, true, true},
  };
  return formats;
}

const ImageFormat *imageFormatForPath(const std::string &path) {
  const std::string ext = lowerExtension(path);
  if (ext.empty()) return nullptr;
  for (const ImageFormat &f : imageFormats())
    for (const char *e : f.extensions)
      if (ext == e) return &f;
  return nullptr;
}

// Does not check that the format supports the asked type; canWriteImageFile does that afterwards.
ImageSampleType resolvedSampleType(const ImageFormat &format, ImageSampleType asked) {
  return asked == T::formatDefault ? format.sampleTypes.front() : asked;
}

const char *sampleTypeName(ImageSampleType t) {
  switch (t) {
  case T::uint8: return "8-bit";
  case T::uint16: return "16-bit";
  case T::half: return "half float";
  case T::float32: return "float";
  case T::rgbe: return "shared-exponent";
  default: return "default";
  }
}

bool canWriteImageFile(const std::string &path, const ImageWriteOptions &options, std::string &error) {
  const ImageFormat *format = imageFormatForPath(path);
  if (!format) {
    // Looked up again to tell a missing extension from an unknown one.
    const std::string ext = lowerExtension(path);
    error = ext.empty() ? "the file name has no image extension" : "unknown image format \"." + ext + "\"";
    std::string known;
    for (const ImageFormat &f : imageFormats())
      for (const char *e : f.extensions) known += std::string(known.empty() ? "" : " ") + "." + e;
    error += " (known: " + known + ")";
    return false;
  }
  const T type = resolvedSampleType(*format, options.sampleType);
  // A default type always passes, as it comes from this list; half asked of TIFF is refused.
  if (std::find(format->sampleTypes.begin(), format->sampleTypes.end(), type) == format->sampleTypes.end()) {
    error = std::string("the ") + format->name + " format has no " + sampleTypeName(type) + " samples";
    return false;
  }
  if (options.tiled && !format->tiles) {
    error = std::string("the ") + format->name + " format has no tiles";
    return false;
  }
  const std::string folder = folderOf(path);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    error = "no such folder \"" + folder + "\"";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = "\"" + folder + "\" is not a folder";
    return false;
  }
  // Adding a file to a folder takes both write and search permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write in the folder \"" + folder + "\": " + std::strerror(errno);
    return false;
  }
  // A failing stat is fine here, as the file need not exist yet; an existing regular file also
  // passes.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "\"" + path + "\" is a folder";
    return false;
  }
  return true;
}

} // namespace LUtils
