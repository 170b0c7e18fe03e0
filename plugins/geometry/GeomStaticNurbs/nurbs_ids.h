// The plug-in ids of the NURBS library's three types and the private
// interface ids by which the curve and region plug-ins are recognised.
#pragma once

#include <cstdint>

namespace LUtils {

constexpr uint64_t GEOM_STATIC_NURBS_ID = 2005020101;
constexpr uint64_t NURBS_CURVE_PLUGIN_ID = 2005022101;
constexpr uint64_t TRIMMING_REGION_PLUGIN_ID = 2005022103;

// Answered by the plug-ins' EXT_LUMO_PLUGIN part in place of EXT_LUMO_PLUGIN's
// id; the part keeps the name "EXT_LUMO_PLUGIN".
constexpr uint64_t NURBS_CURVE_INTERFACE_ID = 2005022114;
constexpr uint64_t TRIMMING_REGION_INTERFACE_ID = 2005210218;

} // namespace LUtils
