// TormakParams: record versions 0.1 to 0.5.
#include "scenemodel/settings/tormak_params.h"

namespace TmkLumoCore {

template class StructureRecord<TormakParams, LUtils::LumoParams, 5>;

} // namespace TmkLumoCore
