// liblumo_imageio.so: the image codec over OpenImageIO. Its one export
// hands the core an ImageCodec; nothing of OpenImageIO shows outside.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "core/src/imageio/image_backend.h"

namespace LUtils {

namespace {

// Floats a strip of rows may take while it is read (16 MB): memory then
// grows with the rows the file really holds.
constexpr int64_t kStripFloats = int64_t(1) << 22;
// The largest tile a file may declare, in pixels.
constexpr int64_t kMaxTilePixels = int64_t(1) << 24;

OIIO::TypeDesc typeOf(ImageSampleType t) {
  switch (t) {
  case ImageSampleType::uint8: return OIIO::TypeDesc::UINT8;
  case ImageSampleType::uint16: return OIIO::TypeDesc::UINT16;
  case ImageSampleType::half: return OIIO::TypeDesc::HALF;
  default: return OIIO::TypeDesc::FLOAT;
  }
}

OIIO::TypeDesc dataTypeOf(ImageSampleType t) {
  return t == ImageSampleType::uint8 || t == ImageSampleType::uint16 ? typeOf(t)
                                                                     : OIIO::TypeDesc(OIIO::TypeDesc::FLOAT);
}

// OpenImageIO's message, one line: its lines joined, the file's name (which
// the caller's message holds) left as it is.
std::string orUnknown(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "; ");
  return text.empty() ? std::string("unknown reason") : text;
}

// The process-wide settings, once: readers are chosen by the caller, never
// by trying every reader on a file; no file may declare more pixel data
// than the largest image the core reads.
void configure() {
  static std::once_flag once;
  std::call_once(once, [] {
    OIIO::attribute("try_all_readers", 0);
    OIIO::attribute("limits:channels", 64);
    OIIO::attribute("limits:imagesize_MB", 2048);
  });
}

class OiioCodec final : public ImageCodec {
public:
  bool encode(const EncodeRequest &r, std::vector<unsigned char> &bytes, std::string &error) override {
    try {
      configure();
      return encodeImage(r, bytes, error);
    } catch (const std::bad_alloc &) {
      error = "not enough memory to encode the image";
    } catch (const std::exception &e) {
      error = e.what();
    } catch (...) {
      error = "the encoder failed";
    }
    bytes.clear();
    return false;
  }

  bool decode(const DecodeRequest &r, ImageFileData &out, std::string &error) override {
    try {
      configure();
      if (decodeImage(r, out, error)) return true;
    } catch (const std::bad_alloc &) {
      error = "not enough memory for the image";
    } catch (const std::exception &e) {
      error = e.what();
    } catch (...) {
      error = "the decoder failed";
    }
    out = ImageFileData();
    return false;
  }

private:
  static bool encodeImage(const EncodeRequest &r, std::vector<unsigned char> &bytes, std::string &error) {
    const std::string name = std::string("image.") + r.extension;
    OIIO::ImageSpec spec(r.width, r.height, r.channels, typeOf(r.type));
    spec.channelnames = r.channelNames;
    spec.alpha_channel = r.channels == 4 ? 3 : -1;
    // The samples are stored as given: no reader or writer multiplies the
    // colour by the alpha or divides it out.
    spec.attribute("oiio:UnassociatedAlpha", 1);
    if (r.tiled) spec.tile_width = spec.tile_height = kImageTileSize;
    const std::string ext = r.extension;
    if (ext == "exr" || ext == "tif") spec.attribute("compression", "zip");
    if (ext == "jpg") spec.attribute("Compression", "jpeg:95");

    std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(name);
    if (!out) {
      error = orUnknown(OIIO::geterror());
      return false;
    }
    const OIIO::TypeDesc data = dataTypeOf(r.type);
    if (out->supports("ioproxy")) {
      OIIO::Filesystem::IOVecOutput proxy(bytes);
      bool ok = out->set_ioproxy(&proxy) && out->open(name, spec) && out->write_image(data, r.samples);
      ok = out->close() && ok;
      if (!ok) error = orUnknown(out->geterror());
      return ok;
    }
    // A writer that writes named files only: a private temporary file,
    // read back and removed.
    const char *tmp = std::getenv("TMPDIR");
    std::string temp = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumo-image-XXXXXX." + ext;
    const int fd = ::mkstemps(&temp[0], int(ext.size() + 1));
    if (fd < 0) {
      error = "cannot make a temporary file for the encoder";
      return false;
    }
    ::close(fd);
    bool ok = out->open(temp, spec) && out->write_image(data, r.samples);
    ok = out->close() && ok;
    if (!ok) error = orUnknown(out->geterror());
    if (ok) {
      FILE *f = std::fopen(temp.c_str(), "rb");
      ok = f != nullptr;
      unsigned char block[65536];
      for (size_t n; ok && (n = std::fread(block, 1, sizeof block, f)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
      if (f && std::ferror(f)) ok = false;
      if (f) std::fclose(f);
      if (!ok) error = "cannot read the encoder's temporary file back";
    }
    ::unlink(temp.c_str());
    return ok;
  }

  static bool decodeImage(const DecodeRequest &r, ImageFileData &out, std::string &error) {
    out = ImageFileData();
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::create(r.format, false, &config);
    if (!in) {
      error = orUnknown(OIIO::geterror());
      return false;
    }
    OIIO::ImageSpec spec;
    if (!in->open(r.path, spec, config)) {
      error = orUnknown(in->geterror());
      // The library's own size limit names a setting the user has no way to.
      if (error.find("limits:imagesize_MB") != std::string::npos)
        error = "the image the file declares is too large (the file may be damaged)";
      return false;
    }
    const int64_t w = spec.width, h = spec.height;
    if (w <= 0 || h <= 0 || spec.depth > 1 || spec.deep || spec.nchannels <= 0) {
      error = "the file holds no flat image";
      return false;
    }
    if (w > r.limits.maxSide || h > r.limits.maxSide || w * h > r.limits.maxPixels) {
      error = "the image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
      return false;
    }
    if (spec.tile_width > 0 && int64_t(spec.tile_width) * std::max(1, spec.tile_height) > kMaxTilePixels) {
      error = "the file's tiles are too large";
      return false;
    }
    // Red, green, blue from the first three channels (grey from the
    // first), alpha from the alpha channel: of a grey file the second.
    const int n = spec.nchannels;
    int alpha = spec.alpha_channel;
    if (alpha < 0 && n == 2) alpha = 1;
    if (alpha >= 4) alpha = -1;
    const int read = std::min(n, 4);
    const bool grey = n < 3;
    int64_t rows = std::max<int64_t>(1, kStripFloats / (w * read));
    if (spec.tile_height > 0) rows = std::max<int64_t>(spec.tile_height, rows / spec.tile_height * spec.tile_height);
    rows = std::min(rows, h);
    std::vector<float> strip(size_t(w * rows * read));
    for (int64_t y0 = 0; y0 < h; y0 += rows) {
      const int64_t y1 = std::min(h, y0 + rows);
      const int ya = int(spec.y + y0), yb = int(spec.y + y1);
      // Strips of a tiled file are whole rows of tiles.
      const bool got = spec.tile_width > 0
                           ? in->read_tiles(0, 0, spec.x, spec.x + int(w), ya, yb, spec.z, spec.z + 1, 0, read,
                                            OIIO::TypeDesc::FLOAT, strip.data())
                           : in->read_scanlines(0, 0, ya, yb, spec.z, 0, read, OIIO::TypeDesc::FLOAT, strip.data());
      if (!got) {
        error = "damaged or truncated image data: " + orUnknown(in->geterror());
        out = ImageFileData();
        return false;
      }
      const size_t at = out.rgba.size(), count = size_t(w * (y1 - y0));
      out.rgba.resize(at + count * 4);
      float *dst = out.rgba.data() + at;
      for (size_t i = 0; i < count; ++i) {
        const float *p = &strip[i * size_t(read)];
        dst[4 * i + 0] = p[0];
        dst[4 * i + 1] = grey ? p[0] : p[1];
        dst[4 * i + 2] = grey ? p[0] : p[2];
        dst[4 * i + 3] = alpha >= 0 ? p[alpha] : 1.0f;
      }
    }
    // Some readers (JPEG's) fill in what a cut file lacks and only note it.
    if (in->has_error()) {
      error = "damaged or truncated image data: " + orUnknown(in->geterror());
      out = ImageFileData();
      return false;
    }
    in->close();
    out.width = int(w);
    out.height = int(h);
    out.fileChannels = n;
    out.floatSamples = spec.format.is_floating_point();
    return true;
  }
};

} // namespace

extern "C" __attribute__((visibility("default"))) ImageCodec *lumoImageCodec() {
  static OiioCodec codec;
  return &codec;
}

} // namespace LUtils
