// KelMatFile: a material library file (extension kelmat): the materials it
// holds in memory, the file's bytes, and the file as asset documents.
//
// File layout, little-endian:
//   0   version word: major 0 in the low 16 bits, minor in the high 16
//   4   material count n (never 0)
//   8   payload by minor:
//         3 (written): the block count B and B blocks of 4096 bytes holding,
//           for each material, its kind code and its record; zeros fill the
//           last block
//         2: the kind codes and records themselves, up to the end
//         1: as 2 with every carriage-return byte (0x0D) taken out first
//           (files once written in text mode)
//
// One thread at a time; no shared state.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/records/base_material.h"

namespace TmkLumoCore {

class KelMatFile {
public:
  KelMatFile() = default;
  virtual ~KelMatFile() = default;

  // The whole file; false, with nothing written, for an empty library, an
  // empty material or a record that cannot be written, and false when the
  // stream fails.
  virtual bool Write(std::ostream &out) const;
  // A whole file from the stream's position; true when every material was
  // read, and only then is the list replaced. Counts are checked against the
  // bytes there are before anything is sized from them; bytes after the last
  // record are ignored.
  virtual bool Read(std::istream &in);

  // Replaces the file whole or not at all: written to a temporary file in
  // its folder and renamed over it. On failure the file is as it was.
  bool WriteToFile(const std::wstring &path) const;
  bool ReadFromFile(const std::wstring &path);

  // Appends the material, shared; true.
  bool AddMaterial(const std::shared_ptr<BaseMaterial> &material);
  // Appends every name, in list order; true.
  bool GetMaterialNames(std::vector<std::wstring> &names) const;
  unsigned GetMaterialCount() const { return static_cast<unsigned>(materials_.size()); }
  // False, out untouched, for an index past the list.
  bool GetMaterial(unsigned index, std::shared_ptr<BaseMaterial> &out) const;
  // The first material of the name in any ASCII letter case; -1 for none.
  int FindMaterialIndex(const std::wstring &name) const;
  bool GetMaterialByName(const std::wstring &name, std::shared_ptr<BaseMaterial> &out) const;

  // The open mode to read the file with: text (std::ios::in) for a minor-1
  // file and for a file that cannot be opened, binary otherwise.
  static int GetOpenMode(const std::wstring &path);
  // A material file as one Assets element per material, back to back in
  // file order (materials/material_asset_layouts.h). Any other file gives
  // its text up to its first zero byte when that text, after a UTF-8 byte
  // order mark and white space, begins with "<" (an XML document passes
  // through unchanged); anything else, and a file that cannot be opened,
  // gives the empty text.
  static std::wstring GetXml(const std::wstring &path);

private:
  // The file's bytes; false when a record cannot be written.
  bool Encode(std::string &bytes) const;

  std::vector<std::shared_ptr<BaseMaterial>> materials_;
};

} // namespace TmkLumoCore
