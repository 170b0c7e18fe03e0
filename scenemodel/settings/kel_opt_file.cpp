// KelOptFile: writing, reading and the settings document of options files.
#include "scenemodel/settings/kel_opt_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/paths/path_functions.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "utils/streams/file_replace.h"

namespace TmkLumoCore {

namespace {

// The whole file, when it is a regular file of 1 to kMaxFileBytes bytes
// that reads whole.
bool ReadOptionsFileBytes(const std::wstring &path, std::string &bytes) {
  namespace fs = std::filesystem;
  const fs::path native(NativePath(path));
  std::error_code error;
  if (native.empty() || !fs::is_regular_file(native, error)) return false;
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 1 || uint64_t(size) > KelOptFile::kMaxFileBytes) return false;
  in.seekg(0, std::ios::beg);
  bytes.resize(size_t(size));
  in.read(bytes.data(), size);
  return in.gcount() == size;
}

// Reads the record into a new object, which replaces options only when the
// read succeeds.
bool ReadOptions(const std::string &bytes, AllOptions &options) {
  QuickArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()));
  AllOptions read;
  if (!read.Deserialize(archive)) return false;
  options = read;
  return true;
}

// After an optional UTF-8 byte-order mark and white space, a "<".
bool StartsLikeXml(const std::string &text) {
  static const std::string kByteOrderMark = "\xEF\xBB\xBF";
  size_t at = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
  at = text.find_first_not_of(" \t\r\n", at);
  return at != std::string::npos && text[at] == '<';
}

} // namespace

bool KelOptFile::Write(AllOptions &options, const std::wstring &path) {
  QuickArchive archive(1);
  if (!options.Serialize(archive)) return false;
  std::string bytes;
  bytes.reserve(size_t(archive.Capacity()));
  for (unsigned i = 0; i < archive.BlockCount(); ++i) {
    const auto block = archive.BlockAt(static_cast<int>(i));
    bytes.append(block->data(), block->size());
  }
  return LUtils::replaceFileContents(NativePath(path), bytes.data(), bytes.size());
}

bool KelOptFile::Read(AllOptions &options, const std::wstring &path) {
  std::string bytes;
  return ReadOptionsFileBytes(path, bytes) && ReadOptions(bytes, options);
}

std::wstring KelOptFile::GetXml(const std::wstring &path) {
  std::string bytes;
  if (!ReadOptionsFileBytes(path, bytes)) return std::wstring();
  AllOptions options;
  if (ReadOptions(bytes, options)) {
    std::wostringstream text;
    XMLAssetWriter writer(text);
    writer.WriteAssetsStart();
    options.WriteXML(writer, std::wstring());
    writer.WriteAssetsEnd();
    return text.str();
  }
  // A file that is no options file, an XML document saved as text for one,
  // passes through as its text; anything else would be taken for a document.
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  if (!StartsLikeXml(bytes)) return std::wstring();
  return Utf8OrAnsiToWide(bytes);
}

} // namespace TmkLumoCore
