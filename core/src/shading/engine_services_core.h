// Installing and removing the core's engine services of a sequence.
#pragma once

namespace LUtils {

class LumoGlobalLightManager;
class LumoPluginRenderer;
class LumoSequenceData;

namespace shading {

// Puts the engine host and light-manager provider on sd's interface list and
// the services record in sd->engineServices; own is the core's light manager.
void installEngineServices(LumoPluginRenderer *r, LumoSequenceData *sd, LumoGlobalLightManager *own);
void removeEngineServices(LumoPluginRenderer *r, LumoSequenceData *sd);

} // namespace shading
} // namespace LUtils
