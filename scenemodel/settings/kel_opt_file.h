// KelOptFile: options files (extension kelopt), which keep one whole set of
// render settings apart from a model, and their settings document.
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/settings/all_options.h"

namespace TmkLumoCore {

// An options file is the archive in which AllOptions::Serialize wrote the
// record, as whole 4096-byte blocks and nothing else; a reader takes the
// whole file as the record's bytes and ignores what follows the record.
// Paths are stored wide paths ("\" separates too). Failures are reported by
// the result alone. No state; one thread at a time.
class KelOptFile {
public:
  // Larger files are refused unread: a record of this system is some
  // kilobytes, and a file's size is not to decide what is allocated.
  static constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;

  virtual ~KelOptFile() = default;

  // Replaces the file at path whole (through a temporary file beside it);
  // false, with the file as it was, when the record cannot be built or the
  // file cannot be written whole.
  virtual bool Write(AllOptions &options, const std::wstring &path);
  // Reads the file into options, which change only on success; false for a
  // file that is missing, not a regular file, empty, larger than
  // kMaxFileBytes, or not a record that AllOptions::Deserialize reads whole.
  virtual bool Read(AllOptions &options, const std::wstring &path);

  // The settings document of an options file: "<Assets>", the settings
  // assets under the empty url, "</Assets>", each on lines of their own. A
  // file that Read refuses gives its text up to its first zero byte (UTF-8,
  // else the ANSI code page) when that is XML, that is, when after an
  // optional UTF-8 byte-order mark and white space it starts with "<"; any
  // other file, and one that cannot be read, gives the empty text.
  static std::wstring GetXml(const std::wstring &path);
};

} // namespace TmkLumoCore
