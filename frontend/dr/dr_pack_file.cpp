// The asset pack record of a distributed-render archive.
#include "frontend/dr/dr_pack_file.h"

#include <Python.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "frontend/dr/temp_folder.h"
#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/text/utf8.h"
#include "utils/messages/debug.h"
#include "utils/streams/file_replace.h"

namespace TmkLumoCore {

namespace {
// Serialize writes a version word, a collection type and a payload that depends on the type;
// Deserialize reads them back in the same order. An embedded pack travels as counted pieces and is
// gathered in memory, stored as packFile.tar and unpacked, while a reference only becomes a search
// path. Python helpers supply the pack path and type when saving, and do the unpacking when
// loading. Failures come in two grades: a plain false, which XMLDRScene::LoadFromFile traces and
// passes over, and packLost_, which makes that load fail.
constexpr uint32_t kPackFileVersion = 0x00010000;

// The pointer from PyUnicode_AsUTF8 belongs to the object, so the text is copied before the caller
// drops its reference. Null, an object that is not a string, and text that cannot be encoded all
// come back empty, with no Python error left pending.
std::string textOf(PyObject *o) {
  if (!o || !PyUnicode_Check(o)) return std::string();
  const char *s = PyUnicode_AsUTF8(o);
  if (!s) {
    PyErr_Clear();
    return std::string();
  }
  return s;
}
} // namespace

bool DRPackFile::Serialize(QuickArchive &archive) {
  PyObject *path = callKelutils("buildPackFile", nullptr);
  const std::string packPath = textOf(path);
  Py_XDECREF(path);
  PyObject *type = callKelutils("checkAssetCollType", nullptr);
  int collectionType = 0;
  // A failed call, an answer that is no integer, or one too large for a long leaves type 0, and
  // the record then ends after its two words. The overflow error has to be cleared here, or it
  // would surface in a later, unrelated Python call.
  if (type && PyLong_Check(type)) {
    collectionType = int(PyLong_AsLong(type));
    if (PyErr_Occurred()) {
      PyErr_Clear();
      collectionType = 0;
    }
  }
  Py_XDECREF(type);

  archive.WriteUInt(kPackFileVersion);
  archive.WriteInt(collectionType);
  if (collectionType == 1) {
    // Without a pack the count 0 is still written, because Deserialize expects a count after type
    // 1 and takes 0 as a valid record without a pack.
    if (packPath.empty()) {
      archive.WriteUInt(0);
      return true;
    }
    std::ifstream file(packPath, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // The piece count must fit its 32-bit word, and tellg answers -1 on failure.
    if (size < 0 || uint64_t(size) > uint64_t(0xFFFFFFFFu) * kPieceBytes) return false;
    // Rounds up so that a short last piece is counted: 70000 bytes give (70000 + 32767) / 32768 =
    // 3 pieces of 32768, 32768 and 4464 bytes. An empty file gives 0.
    const uint64_t pieces = (uint64_t(size) + kPieceBytes - 1) / kPieceBytes;
    archive.WriteUInt(uint32_t(pieces));
    std::vector<char> buffer(kPieceBytes);
    for (uint64_t i = 0; i < pieces; ++i) {
      file.read(buffer.data(), kPieceBytes);
      // A short last read sets the stream's fail state although bytes arrived, so the count
      // decides and not the stream. Getting nothing means the file shrank after it was measured.
      const std::streamsize got = file.gcount();
      if (got <= 0) return false;
      archive.WriteByteBlock(buffer.data(), unsigned(got));
    }
    return true;
  }
  if (collectionType == 2) {
    // Stays empty when there is no pack or the call fails; the empty text is still written, and
    // addSearchPath ignores it on loading.
    std::string reference;
    if (!packPath.empty()) {
      PyObject *args = Py_BuildValue("(s)", packPath.c_str());
      PyObject *sent = args ? callKelutils("sendPackFile", args) : nullptr;
      if (!args) PyErr_Clear();
      Py_XDECREF(args);
      reference = textOf(sent);
      Py_XDECREF(sent);
    }
    archive.WriteString(reference);
  }
  return true;
}

bool DRPackFile::Deserialize(QuickArchive &archive) {
  packLost_ = false;
  // Reads past the end are counted by the archive, so each check compares with this starting count
  // to see whether this record overran.
  const uint64_t before = archive.OverrunCount();
  uint32_t version = 0;
  archive.ReadUInt(version);
  if (archive.OverrunCount() != before || version != kPackFileVersion) return false;
  int32_t collectionType = 0;
  archive.ReadInt(collectionType);
  if (archive.OverrunCount() != before) return false;
  if (collectionType == 1) {
    uint32_t pieces = 0;
    // Each piece has at least its length word.
    if (!archive.ReadCount(pieces, 4)) return false;
    // Returns before any file is touched, so a packFile.tar already in the folder stays as it is.
    if (pieces == 0) return true;
    std::vector<char> pack;
    std::vector<char> buffer(kPieceBytes);
    for (uint32_t i = 0; i < pieces; ++i) {
      uint32_t n = 0;
      archive.ReadLength(n);
      // The limit of kPieceBytes has to be tested before ReadBytes, since buffer is exactly that
      // long.
      if (archive.OverrunCount() != before || n > kPieceBytes || !archive.CheckRemaining(n)) return false;
      archive.ReadBytes(reinterpret_cast<unsigned char *>(buffer.data()), n);
      if (archive.OverrunCount() != before) return false;
      pack.insert(pack.end(), buffer.begin(), buffer.begin() + n);
    }
    // The pack there stays until the new one is written whole; a pack that
    // cannot be written or unpacked fails the record and the load.
    const std::string where = WideToUtf8(folder());
    // An unknown folder must give an empty path, which fails below; otherwise the name would
    // become "/packFile.tar" in the root folder.
    const std::string packPath = where.empty() ? std::string() : where + "/packFile.tar";
    if (packPath.empty() || !LUtils::replaceFileContents(packPath, pack.data(), pack.size())) {
      LUtils::debugPrintf("[DRPackFile::Deserialize] - the pack file could not be written\n");
      packLost_ = true;
      return false;
    }
    if (!extractPackFileTo(Utf8OrAnsiToWide(packPath))) {
      LUtils::debugPrintf("[DRPackFile::Deserialize] - the pack could not be unpacked\n");
      packLost_ = true;
      return false;
    }
    return true;
  }
  if (collectionType == 2) {
    std::string reference;
    archive.ReadString(reference);
    if (archive.OverrunCount() != before) return false;
    // The reference goes to Python as text.
    std::wstring text;
    // A refused reference fails the load, as an unpacked pack would: the job
    // would render without its assets.
    if (!DecodeUtf8Strict(reference, text)) {
      LUtils::debugPrintf("[DRPackFile::Deserialize] - the pack reference is not UTF-8 text\n");
      packLost_ = true;
      return false;
    }
    // The decoded text served only as a check; the original bytes are passed on, and the "s"
    // format in addSearchPath reads them as UTF-8.
    addSearchPath(reference);
  }
  return true;
}

// With no folder set this may call into Python, so the interpreter lock is needed even for this
// getter.
std::wstring DRPackFile::folder() const { return folder_.empty() ? getTempFolder() : folder_; }

bool DRPackFile::extractPackFileTo(const std::wstring &packPath) {
  const std::string pack = WideToUtf8(packPath);
  const std::string target = WideToUtf8(folder());
  PyObject *args = Py_BuildValue("(ss)", pack.c_str(), target.c_str());
  if (!args) {
    PyErr_Clear();
    return false;
  }
  PyObject *result = callKelutils("extractPackFileTo", args);
  Py_DECREF(args);
  // The names unpacked; anything else is a failed pack.
  const bool unpacked = result && PyList_Check(result);
  Py_XDECREF(result);
  return unpacked;
}

// FileFinder is an attribute of the module, so its method cannot be reached through callKelutils.
// A null at any step skips the later ones and ends in a single PyErr_Print; the caller is not told
// and the load goes on.
void DRPackFile::addSearchPath(const std::string &reference) {
  if (reference.empty()) return;
  PyObject *module = PyImport_ImportModule("Tormak.kelutils");
  PyObject *finder = module ? PyObject_GetAttrString(module, "FileFinder") : nullptr;
  PyObject *result = finder ? PyObject_CallMethod(finder, "addSearchPath", "(s)", reference.c_str()) : nullptr;
  if (!result) PyErr_Print();
  Py_XDECREF(result);
  Py_XDECREF(finder);
  Py_XDECREF(module);
}

} // namespace TmkLumoCore
