// The light family: creating a light by kind code, the kind names, and one
// light written as a small XML document.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_light.h"

namespace TmkLumoCore {

// A new light of the kind with every member at its default; empty for kind 1
// (retired) and for every code outside 0 to 7.
std::shared_ptr<BaseLight> CreateLight(int kind);

// Names indexed by kind code; the last entry, 8, is "Invalid Light".
constexpr int kLightKindNameCount = 9;
extern const std::wstring LightKindNames[kLightKindNameCount];

// The kind's name; "Invalid Light" for a code outside 0 to 8.
const std::wstring &GetLightKindName(int kind);

// <Assets>, the light's asset under the empty url, </Assets>.
std::wstring WriteLightDocument(const std::shared_ptr<BaseLight> &light);

} // namespace TmkLumoCore
