// The distributed-render scene record and its archive files.
#include "frontend/dr/xml_dr_scene.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/text/text_conversion.h"
#include "utils/messages/debug.h"
#include "utils/streams/file_replace.h"

namespace TmkLumoCore {

namespace {
constexpr uint32_t kDRSceneVersion = 0x00010000;
} // namespace

bool XMLDRScene::Serialize(QuickArchive &archive) {
  archive.WriteUInt(kDRSceneVersion);
  std::ifstream file(std::filesystem::path(xmlPath_), std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  // The archive addresses its bytes with 32-bit offsets.
  if (size < 0 || size > std::streamoff(0x7FFF0000)) return false;
  std::vector<char> bytes(static_cast<size_t>(size));
  if (size > 0 && !file.read(bytes.data(), size)) return false;
  archive.WriteLength(uint32_t(size));
  archive.WriteBytes(bytes.data(), unsigned(size));
  return true;
}

bool XMLDRScene::Deserialize(QuickArchive &archive) {
  const uint64_t before = archive.OverrunCount();
  uint32_t version = 0;
  archive.ReadUInt(version);
  if (archive.OverrunCount() != before || version != kDRSceneVersion) return false;
  uint32_t n = 0;
  archive.ReadLength(n);
  if (archive.OverrunCount() != before || !archive.CheckRemaining(n)) return false;
  std::vector<unsigned char> bytes(n);
  archive.ReadBytes(bytes.data(), n);
  if (archive.OverrunCount() != before) return false;
  // The scene file there stays until the new one is written whole.
  if (LUtils::replaceFileContents(WideToUtf8(xmlPath_), bytes.data(), bytes.size())) return true;
  writeFailed_ = true;
  return false;
}

bool XMLDRScene::SaveToFile(const std::wstring &path) {
  QuickArchive archive(1);
  if (!Serialize(archive)) return false;
  if (!pack_.Serialize(archive)) return false;
  return archive.SaveToFile(path);
}

bool XMLDRScene::LoadFromFile(const std::wstring &path) {
  QuickArchive archive(1);
  if (!archive.LoadFromFile(path)) {
    LUtils::debugPrintf("[XMLDRScene::LoadFromFile] - failed to load DR scene at path '%s'\n",
                        WideToUtf8(path).c_str());
    return false;
  }
  writeFailed_ = false;
  if (!Deserialize(archive)) LUtils::debugPrintf("[XMLDRScene::LoadFromFile] - failed to deserialize DR scene\n");
  if (!pack_.Deserialize(archive))
    LUtils::debugPrintf("[XMLDRScene::LoadFromFile] - failed to deserialize DR PackFile\n");
  // A damaged record is traced and the load goes on; a scene or pack that
  // could not be put in place fails it.
  if (writeFailed_ || pack_.packLost()) {
    LUtils::debugPrintf("[XMLDRScene::LoadFromFile] - the scene's files could not be written\n");
    return false;
  }
  return true;
}

} // namespace TmkLumoCore
