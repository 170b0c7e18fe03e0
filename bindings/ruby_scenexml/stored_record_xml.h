// The module functions that turn one stored record into XML text: the
// Ruby bytes read into a new object of the family's kind, written by the
// caller's writer.
#pragma once

#include <memory>
#include <sstream>

#include "bindings/ruby_scenexml/ruby_api.h"
#include "bindings/ruby_scenexml/ruby_bytes.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

// make(kind) gives a new object (empty for an unknown kind); write(object,
// writer) writes its XML. A String of what was written, or nil when the bytes
// are not a non-empty Array, the kind is unknown or the record does not read.
// Runs inside RunModuleFunction.
template <class Make, class Write> VALUE StoredRecordToXml(VALUE bytes, VALUE kindValue, Make make, Write write) {
  QuickArchive archive(1);
  if (!RubyBytesToArchive(bytes, archive)) return Qnil;
  int kind = 0;
  if (!RubyKindCode(kindValue, kind)) return Qnil;
  const auto record = make(kind);
  if (!record || !record->Deserialize(archive)) return Qnil;
  std::wostringstream stream;
  XMLAssetWriter writer(stream);
  write(record, writer);
  return WideToRubyString(stream.str());
}

} // namespace TmkLumoCore
