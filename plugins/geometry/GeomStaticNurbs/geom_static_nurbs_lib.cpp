// lumo_GeomStaticNurbs: the NURBS surface, its trim curves and trimming
// regions, registered in one library.
#include <initializer_list>

#include "plugins/geometry/GeomStaticNurbs/geom_static_nurbs.h"
#include "plugins/geometry/GeomStaticNurbs/trimming_region_plugin.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

namespace {

// All three types answer the same question the same way, although only the
// surface is a geometry source.
const std::initializer_list<uint64_t> nurbsLibraryInterfaces = {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN};

struct GeomStaticNURBSDesc : LumoSDK::TypeDesc<GeomStaticNURBS> {
  GeomStaticNURBSDesc() : TypeDesc("GeomStaticNURBS", GEOM_STATIC_NURBS_ID, nurbsLibraryInterfaces) {}
};
struct NURBSCurvePluginDesc : LumoSDK::TypeDesc<NURBSCurvePlugin> {
  NURBSCurvePluginDesc() : TypeDesc("NURBSCurve", NURBS_CURVE_PLUGIN_ID, nurbsLibraryInterfaces) {}
};
struct NURBSTrimmingRegionPluginDesc : LumoSDK::TypeDesc<NURBSTrimmingRegionPlugin> {
  NURBSTrimmingRegionPluginDesc() : TypeDesc("TrimmingRegion", TRIMMING_REGION_PLUGIN_ID, nurbsLibraryInterfaces) {}
};

LUMO_PLUGIN_LIBRARY("GeomStaticNURBS", "NURBS geometry for Lumo", GeomStaticNURBSDesc, NURBSCurvePluginDesc,
                    NURBSTrimmingRegionPluginDesc);

} // namespace

} // namespace LUtils
