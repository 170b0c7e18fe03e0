// KelMatFile: writing, the three readable minors, lookups and the XML text.
#include "scenemodel/files/kelmat_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/materials/material_asset_layouts.h"
#include "scenemodel/materials/material_factory.h"
#include "scenemodel/paths/path_functions.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "utils/memory/allocation_failure.h"
#include "utils/streams/file_replace.h"

namespace TmkLumoCore {

namespace {

// Turns a list of materials into the bytes of a library file and back, and gives such a file as
// XML text. Write and WriteToFile both build the complete bytes through Encode first, so a
// material that cannot be encoded leaves their destination untouched. Read takes the raw
// eight-byte header, brings the payload of each readable minor into one QuickArchive, and decodes
// into a separate list that replaces the old one only at the end. GetXml tries that reader first
// and falls back to the file's own text.
const unsigned kKelMatHeaderBytes = 8;
const int kKelMatWrittenMinor = 3;
// The least stored material: its kind code and its version word.
const uint32_t kLeastKelMatMaterialBytes = 8;

// The version word and the material count.
struct KelMatHeader {
  uint32_t version = 0, count = 0;
};

bool ReadKelMatHeader(std::istream &in, KelMatHeader &header) {
  char bytes[kKelMatHeaderBytes];
  if (!in.read(bytes, kKelMatHeaderBytes)) return false;
  QuickArchive words(bytes, kKelMatHeaderBytes);
  words.ReadUInt(header.version);
  words.ReadUInt(header.count);
  return true;
}

// The stream's bytes from its position to its end, as an archive's byte
// image can hold them (below 4 GiB).
bool ReadRestOfStream(std::istream &in, std::string &bytes) {
  // Read casts the payload size to unsigned for QuickArchive, so a longer payload would lose its
  // high bits there.
  const uint64_t limit = std::numeric_limits<unsigned>::max();
  return LUtils::withinMemory([&] {
    const std::streampos here = in.tellg();
    if (here != std::streampos(-1) && in.seekg(0, std::ios::end)) {
      const std::streampos end = in.tellg();
      in.seekg(here);
      if (end == std::streampos(-1) || end < here || uint64_t(end - here) > limit) return;
      bytes.resize(size_t(end - here));
      if (!bytes.empty()) in.read(&bytes[0], std::streamsize(bytes.size()));
      // A short read sets failbit; the partly filled buffer is dropped rather than decoded.
      if (!in) bytes.clear();
      return;
    }
    // Reached when the stream cannot tell or seek. A failed seekg leaves failbit set, which would
    // make the reads below fail at once.
    in.clear();
    char chunk[4096];
    // The last chunk is usually short: read then fails but gcount is still positive. For 5000
    // bytes the loop appends 4096, then 904, and ends on a gcount of 0.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      if (bytes.size() + uint64_t(in.gcount()) > limit) return;
      bytes.append(chunk, size_t(in.gcount()));
    }
  });
}

// n materials, each a kind code and a record; false at the first that does
// not read, or when n could not fit in the bytes left.
bool ReadKelMatMaterials(QuickArchive &archive, uint32_t n, std::vector<std::shared_ptr<BaseMaterial>> &out) {
  // The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
  // pass for any payload.
  if (!archive.CheckRemaining(uint64_t(n) * kLeastKelMatMaterialBytes)) return false;
  RecordReadCheck check(archive);
  for (uint32_t i = 0; i < n; ++i) {
    std::shared_ptr<BaseMaterial> material;
    if (!ReadBareChild(archive, material, CreateMaterial)) return false;
    out.push_back(material);
  }
  return check.Passed(true);
}

// True when the stream, after a UTF-8 byte order mark and white space,
// goes on with "<"; the stream is left at its start again.
bool StartsWithMarkup(std::istream &in) {
  char mark[3] = {0, 0, 0};
  in.read(mark, 3);
  // A file shorter than three bytes leaves failbit set, so the state is cleared before seeking
  // back; without a mark, the scan must begin at the first byte.
  if (in.gcount() != 3 || std::string(mark, 3) != "\xEF\xBB\xBF") {
    in.clear();
    in.seekg(0);
  }
  int c = in.get();
  while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = in.get();
  // Reaching the end in the scan sets failbit, and seekg does nothing while it is set. The
  // end-of-file value also differs from '<', so a blank file gives false.
  in.clear();
  in.seekg(0);
  return c == '<';
}

} // namespace

bool KelMatFile::Encode(std::string &bytes) const {
  if (materials_.empty()) return false;
  QuickArchive archive(1);
  for (const auto &material : materials_)
    if (!WriteBareChild(archive, material)) return false;
  // The header needs an archive of its own because it is stored as raw bytes ahead of the block
  // count that SaveToStream puts before the payload. Only the first eight bytes of its block are
  // copied: for three materials, 00 00 03 00 for version 0.3 and then 03 00 00 00.
  QuickArchive header(1);
  header.WriteUInt(MakeVersion(0, kKelMatWrittenMinor));
  header.WriteUInt(static_cast<uint32_t>(materials_.size()));
  std::ostringstream out;
  out.write(header.BlockAt(0)->data(), kKelMatHeaderBytes);
  if (!archive.SaveToStream(out)) return false;
  bytes = out.str();
  return true;
}

bool KelMatFile::Write(std::ostream &out) const {
  std::string bytes;
  if (!Encode(bytes)) return false;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.flush();
  return static_cast<bool>(out);
}

bool KelMatFile::Read(std::istream &in) {
  KelMatHeader header;
  if (!ReadKelMatHeader(in, header) || header.count == 0 || VersionMajor(header.version) != 0) return false;
  QuickArchive archive(1);
  const int minor = VersionMinor(header.version);
  if (minor == 1 || minor == 2) {
    std::string payload;
    if (!ReadRestOfStream(in, payload)) return false;
    // The header words were already read untouched, so only payload bytes are stripped: a stored
    // 0D 0A becomes 0A. This must happen before the archive is built, since the material count is
    // checked against the stripped size.
    if (minor == 1) payload.erase(std::remove(payload.begin(), payload.end(), '\r'), payload.end());
    archive = QuickArchive(payload.data(), static_cast<unsigned>(payload.size()));
  } else if (minor == 3) {
    if (!archive.LoadFromStream(in)) return false;
  } else {
    return false;
  }
  std::vector<std::shared_ptr<BaseMaterial>> read;
  if (!ReadKelMatMaterials(archive, header.count, read)) return false;
  materials_.swap(read);
  return true;
}

bool KelMatFile::WriteToFile(const std::wstring &path) const {
  std::string bytes;
  return Encode(bytes) && LUtils::replaceFileContents(NativePath(path), bytes.data(), bytes.size());
}

bool KelMatFile::ReadFromFile(const std::wstring &path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  return in.is_open() && Read(in);
}

bool KelMatFile::AddMaterial(const std::shared_ptr<BaseMaterial> &material) {
  materials_.push_back(material);
  return true;
}

bool KelMatFile::GetMaterialNames(std::vector<std::wstring> &names) const {
  // An empty entry still adds a name, which keeps positions in step with GetMaterial when `names`
  // comes in empty.
  for (const auto &material : materials_) names.push_back(material ? material->name : std::wstring());
  return true;
}

bool KelMatFile::GetMaterial(unsigned index, std::shared_ptr<BaseMaterial> &out) const {
  if (index >= materials_.size()) return false;
  out = materials_[index];
  return true;
}

int KelMatFile::FindMaterialIndex(const std::wstring &name) const {
  for (size_t i = 0; i < materials_.size(); ++i)
    if (materials_[i] && CompareNoCase(materials_[i]->name, name) == 0) return static_cast<int>(i);
  return -1;
}

bool KelMatFile::GetMaterialByName(const std::wstring &name, std::shared_ptr<BaseMaterial> &out) const {
  const int index = FindMaterialIndex(name);
  return index >= 0 && GetMaterial(static_cast<unsigned>(index), out);
}

int KelMatFile::GetOpenMode(const std::wstring &path) {
  const int text = static_cast<int>(std::ios::in), binary = static_cast<int>(std::ios::in | std::ios::binary);
  // Opened in binary even though the answer may be text: on Windows, text mode could translate
  // bytes inside the two header words.
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in.is_open()) return text;
  KelMatHeader header;
  if (!ReadKelMatHeader(in, header)) return binary;
  return VersionMajor(header.version) == 0 && VersionMinor(header.version) == 1 ? text : binary;
}

std::wstring KelMatFile::GetXml(const std::wstring &path) {
  KelMatFile file;
  std::wstringstream text;
  if (file.ReadFromFile(path)) {
    XMLAssetWriter writer(text);
    for (const auto &material : file.materials_) WriteMaterialAssets(writer, material);
    return text.str();
  }
  // The failed attempt above consumed its own stream, so the file is opened afresh from the first
  // byte.
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in.is_open()) return std::wstring();
  if (!StartsWithMarkup(in)) return std::wstring();
  std::string bytes;
  if (!LUtils::withinMemory([&] { std::getline(in, bytes, '\0'); })) return std::wstring();
  return Utf8OrAnsiToWide(bytes);
}

} // namespace TmkLumoCore
