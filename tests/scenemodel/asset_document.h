// The asset document of one record, written under a url, as UTF-8 text.
#pragma once

#include <sstream>
#include <string>

#include "scenemodel/records/serializable.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"

inline std::string AssetDocument(TormakXMLSerializable &record, const std::wstring &url) {
  std::wostringstream text;
  TmkLumoCore::XMLAssetWriter writer(text);
  writer.BeginAssets();
  record.WriteXML(writer, url);
  writer.EndAssets();
  return TmkLumoCore::WideToUtf8(text.str());
}
