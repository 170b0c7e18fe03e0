// Helpers of the texture-family tests: record round trips, prefixes of a
// written record, and one record's XML asset text.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/archive_bytes.h"

namespace texturetests {

using TmkLumoCore::QuickArchive;

template <class Record> std::vector<unsigned char> RecordBytes(Record &r) {
  QuickArchive a(1);
  EXPECT_TRUE(r.Serialize(a));
  return WrittenBytes(a);
}

inline QuickArchive ArchiveOf(const std::vector<unsigned char> &bytes, size_t drop = 0) {
  return QuickArchive(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(bytes.size() - drop));
}

template <class Record> std::wstring AssetText(Record &r, const std::wstring &url = L"/u") {
  std::wostringstream text;
  TmkLumoCore::XMLAssetWriter writer(text);
  r.WriteXML(writer, url);
  return text.str();
}

inline bool Contains(const std::wstring &text, const std::wstring &part) {
  return text.find(part) != std::wstring::npos;
}

// The text of the first <value> of the parameter named `name`; "(none)" when
// that parameter has no value line, "(missing)" when there is no such parameter.
inline std::wstring ParamValue(const std::wstring &xml, const std::string &name) {
  const std::wstring key = L"name=\"" + std::wstring(name.begin(), name.end()) + L"\"";
  const size_t at = xml.find(key);
  if (at == std::wstring::npos) return L"(missing)";
  const size_t end = xml.find(L"</parameter>", at);
  const size_t open = xml.find(L"<value>", at);
  if (open == std::wstring::npos || open > end) return L"(none)";
  const size_t close = xml.find(L"</value>", open);
  return xml.substr(open + 7, close - open - 7);
}

} // namespace texturetests
