// convert_light: one stored light, given as Ruby bytes and a kind code, as
// its XML asset text.
#pragma once

#include "bindings/ruby_scenexml/ruby_api.h"

namespace TmkLumoCore {

// A String holding one bare Asset (the sphere light has none: ""), or nil
// when the bytes are not a non-empty Array, the kind is unknown or the
// record does not read. Runs inside RunModuleFunction.
VALUE ConvertLight(VALUE bytes, VALUE kind);

} // namespace TmkLumoCore
