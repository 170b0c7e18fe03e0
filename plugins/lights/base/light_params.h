// The parameter descriptions of the light bases: CommonLightParams (what every
// light has), PhotoLightParams (photometric units) and PhotoPointLightParams
// (soft-shadow size and samples). Each builds the one before it first.
#pragma once

#include "lumo/parameter_list_desc.h"

namespace LumoTextures {

// Construction flags a light type passes to its description and to its base
// constructor alike, so that every bound name exists.
constexpr int lightNoUnits = 1;       // no `units`, `intensity`: units 0, intensity 1
constexpr int lightNoShadowSize = 2;  // no `shadowRadius`, `areaSpeculars`: 0 and on

class CommonLightParams : public LUtils::LumoParameterListDesc {
public:
  CommonLightParams();
};

class PhotoLightParams : public CommonLightParams {
public:
  explicit PhotoLightParams(int flags = 0);
};

class PhotoPointLightParams : public PhotoLightParams {
public:
  explicit PhotoPointLightParams(int flags = 0);
};

} // namespace LumoTextures
