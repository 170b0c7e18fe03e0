// DRPackFile: the record after the scene XML in a distributed-render archive,
// carrying the scene's asset pack embedded in pieces or as a reference.
#pragma once

#include <string>

#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

// Version word 0x00010000 (major 0, minor 1), collection type (1 embedded
// pack, 2 reference, anything else nothing more); type 1: the piece count
// and length-prefixed pieces of at most 32768 bytes; type 2: the reference
// text. Both operations call Tormak.kelutils: the interpreter lock is held.
class DRPackFile : public TormakSerializable {
public:
  static constexpr unsigned kPieceBytes = 32768;

  ~DRPackFile() override = default;
  // False only when an embedded pack file cannot be opened or read.
  bool Serialize(QuickArchive &archive) override;
  // False for another version, a count or piece past the bytes left, a piece
  // over 32768 bytes, a reference that is not UTF-8, or a pack file that
  // cannot be written whole or unpacked; the pack is written (a temporary
  // renamed over the file) only after every piece was read.
  bool Deserialize(QuickArchive &archive) override;
  // After Deserialize: the record held a pack that could not be written or
  // unpacked, so the scene lacks its assets.
  bool packLost() const { return packLost_; }

  // The folder Deserialize writes "packFile.tar" to and unpacks it into: a
  // render slave's job folder; empty (the default): the temporary folder.
  void setFolder(const std::wstring &folder) { folder_ = folder; }
  // The folder in use: the one set, else the temporary folder.
  std::wstring folder() const;

  // Tormak.kelutils.extractPackFileTo(pack, folder()); true when it
  // answered the list of names it unpacked.
  bool extractPackFileTo(const std::wstring &packPath);
  // Tormak.kelutils.FileFinder.addSearchPath(reference) for a non-empty text.
  void addSearchPath(const std::string &reference);

private:
  bool packLost_ = false;
  std::wstring folder_;
};

} // namespace TmkLumoCore
