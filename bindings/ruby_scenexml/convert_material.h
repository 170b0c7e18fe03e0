// convert_material: one stored material, given as Ruby bytes and a kind
// code, as its asset document text.
#pragma once

#include "bindings/ruby_scenexml/ruby_api.h"

namespace TmkLumoCore {

// A String holding one Assets element in the material's layout
// (scenemodel/materials/material_asset_layouts.h), or nil when the bytes are
// not a non-empty Array, the kind is unknown or the record does not read.
// Runs inside RunModuleFunction.
VALUE ConvertMaterial(VALUE bytes, VALUE kind);

} // namespace TmkLumoCore
