// BitmapBuffer: which image file a bitmap texture reads and how it is
// filtered (bitmap kind 0, plug-in type "BitmapBuffer").
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/records/base_bitmap.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.1: filter type, blur, gamma, then the path as UTF-8 behind its
// byte length. The path is kept as stored (backslashes, drive letters) and
// never opened here. Reading never resets: a refused record leaves every
// field unchanged. Paths compare without regard to ASCII letter case.
class BitmapBuffer : public TableRecord<BitmapBuffer, BaseBitmap> {
public:
  BitmapBuffer() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return BitmapKind::Buffer; }
  // file (case-insensitive), then filter_type, filter_blur, gamma.
  bool operator<(const BitmapBuffer &other) const;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BitmapBuffer"; }

  std::wstring file;
  int32_t filter_type; // index into BitmapFilterNames
  float filter_blur;
  float gamma;

  template <class V> void fields(V &v) {
    v(Field::Int, filter_type, 1, "filter_type");
    v(Field::Float, filter_blur, 0.15f, "filter_blur");
    v(Field::Float, gamma, 1.0f, "gamma");
    v(Field::TextNoCase, file, L"", "file");
  }
};

} // namespace TmkLumoCore
