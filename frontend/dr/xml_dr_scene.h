// XMLDRScene: a scene XML file and its asset pack saved to, and loaded from,
// one distributed-render archive file.
#pragma once

#include <string>

#include "frontend/dr/dr_pack_file.h"

namespace TmkLumoCore {

// A short-lived object: made for one save or one load. The pack record calls
// Tormak.kelutils, so callers hold the interpreter lock.
class XMLDRScene : public TormakSerializable {
public:
  explicit XMLDRScene(const std::wstring &xmlPath) : xmlPath_(xmlPath) {}
  // A scene whose pack is written and unpacked into assetFolder (a render
  // slave's job folder) in place of the temporary folder.
  XMLDRScene(const std::wstring &xmlPath, const std::wstring &assetFolder) : xmlPath_(xmlPath) {
    pack_.setFolder(assetFolder);
  }
  ~XMLDRScene() override = default;

  // Version word 0x00010000, the XML file's byte count and its bytes; false
  // when the file cannot be read.
  bool Serialize(QuickArchive &archive) override;
  // Reads the scene record and writes the XML file (a temporary renamed
  // over it, so a failed write keeps the file that was there); false for
  // another version, a length past the bytes left, or a file not written.
  bool Deserialize(QuickArchive &archive) override;
  // Scene record and pack record into an archive file; false when either
  // fails or the file cannot be created.
  virtual bool SaveToFile(const std::wstring &path);
  // True once the archive file was read and what its records hold was put
  // in place; a damaged record is traced and does not fail the load, a
  // scene file or pack that could not be written or unpacked does.
  virtual bool LoadFromFile(const std::wstring &path);

private:
  std::wstring xmlPath_;
  DRPackFile pack_;
  bool writeFailed_ = false;
};

} // namespace TmkLumoCore
