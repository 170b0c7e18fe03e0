// TormakVFBStampInfo: record versions 0.1 and 0.2.
#include "scenemodel/settings/tormak_vfb_stamp_info.h"

namespace TmkLumoCore {

template class StructureRecord<TormakVFBStampInfo, LUtils::LumoVFBStampInfo, 2>;

} // namespace TmkLumoCore
