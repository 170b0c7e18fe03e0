// TormakFrameData: the record and the "FrameData" asset.
#include "scenemodel/settings/tormak_frame_data.h"

namespace TmkLumoCore {

template class StructureRecord<TormakFrameData, LUtils::LumoFrameData, 1>;

void TormakFrameData::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
