// BitmapBuffer: which image file a bitmap texture reads and how it is
// filtered (bitmap kind 0, plug-in type "BitmapBuffer").
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/records/base_bitmap.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: filter type, blur, gamma, then the path as UTF-8 behind its
// byte length. The path is kept as stored (backslashes, drive letters) and
// never opened here. Reading never resets: a refused record leaves every
// field unchanged. Paths compare without regard to ASCII letter case.
class BitmapBuffer : public BaseBitmap {
public:
  BitmapBuffer() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return BitmapKind::Buffer; }
  std::shared_ptr<BaseBitmap> Clone() const override { return std::make_shared<BitmapBuffer>(*this); }
  bool IsEqual(const std::shared_ptr<BaseBitmap> &other) const override;
  // file (case-insensitive), then filter_type, filter_blur, gamma.
  bool operator<(const BitmapBuffer &other) const;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BitmapBuffer"; }

  std::wstring file;
  int32_t filter_type;  // index into BitmapFilterNames
  float filter_blur;
  float gamma;
};

} // namespace TmkLumoCore
