// The registry of interface ids: every id the core and the plug-ins ask each
// other for, with the name its interface reports. Ids are compared on all 64 bits.
//
// Why the order of virtual operations and of fields is kept in every
// interface and record of the SDK: plug-in libraries and the front end are
// built apart from the core and from each other, and reach each other's
// objects only through these ids, then through virtual tables by slot and
// records by offset. A slot's place is its meaning, so an interface gains
// operations only after its last one, a slot that is not used any more stays
// as a reserved operation with an empty default body, and a record's field is
// renamed but never moved, resized or removed. An id, once given, names one
// interface for good.
#pragma once

#include <cstdint>

#include "utils/params/interpolating_interface.h"
#include "utils/params/settable_param_interface.h"
#include "utils/params/texture_interfaces.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// Named interfaces. EXT_LUMO_PLUGIN, EXT_TEXTURE, EXT_TEXTURE_FLOAT,
// EXT_TEXTURE_INT, EXT_TEXTURE_VECTOR, EXT_TEXTURE_TRANSFORM,
// EXT_SETTABLE_PARAM and EXT_INTERPOLATING come with their interface classes
// in the utility library.
constexpr uint64_t EXT_MATERIAL = 0x77770002;
constexpr uint64_t EXT_STATIC_GEOM_SOURCE = 0x77770003;
constexpr uint64_t EXT_BSDF = 0x77770020;
// Colour textures and UVW generators share one id: the answer depends on the
// object asked.
constexpr uint64_t EXT_UVWGEN = EXT_TEXTURE;
constexpr uint64_t EXT_LIGHT = 0x77780005;
constexpr uint64_t EXT_MAPPED_SURFACE = 0x77780010;
constexpr uint64_t EXT_GEOM_GEN = 0x77790001;
constexpr uint64_t EXT_SURFACE_INFO = 0x77790010;
constexpr uint64_t EXT_SDATA_BGMAP = 0x778236C1;
constexpr uint64_t EXT_SDATA_OUTPUT_OPTIONS = 0x7782AC55;
constexpr uint64_t EXT_PIXEL_BUFFER_INTERFACE = 0x7783B785;
constexpr uint64_t EXT_SDATA_OUTPUT_CHANNELS = 0x7783DEF9;
constexpr uint64_t EXT_SUN = 0x77919761;
constexpr uint64_t EXT_LIGHT_LIST = 0x7792B1E4;
constexpr uint64_t EXT_SDATA_UNITSINFO = 0x77A104B1;
constexpr uint64_t EXT_CHAMFERED_EDGES = 0x77A104B3;
constexpr uint64_t EXT_REFERENCED_SURFACE = 0x77A1300C;
constexpr uint64_t EXT_ENVIRONMENT_OVERRIDE = 0x77A14E9B;
constexpr uint64_t EXT_ENVIRONMENT_OVERRIDABLE = 0x77A17594;
constexpr uint64_t EXT_MTL_OBJ_BBOX_CACHE = 0x77A2129D;
constexpr uint64_t EXT_COMMON_TEXTURE_NOISE = 0x77A213C9;
constexpr uint64_t EXT_OBJECT_EXCLUSION = 0x77A2143D;
// Answered by the front end's sequence data; its getInterfaceName is null.
constexpr uint64_t EXT_LUMORENDERER_SCENEACCESS = 0x77A21D29;
constexpr uint64_t EXT_LUMO_VELOCITY_CHANNEL_PRESENT = 0x77B0995D;
constexpr uint64_t EXT_LUMO_SETUP_FOR_PROJECTION = 0x77B0995E;
constexpr uint64_t EXT_LUMO_PER_PARTICLE_DATA = 0x77B099C1;
constexpr uint64_t EXT_LUMO_HIERARCHICAL_NODE = 0x77B0BDB1;
constexpr uint64_t EXT_PRIMARY_VISIBILITY = 0x77B12D05;
constexpr uint64_t EXT_VOLUMETRIC = 0x2005072410;
constexpr uint64_t EXT_INVERT_MAPPING = 0x2007070102;
constexpr uint64_t EXT_KEL_SEQUENCE_ENV = 0x2EBABAAA1E;
constexpr uint64_t EXT_OBJECT_EXCLUSION_HOST = 0x2EBB500CAB;
constexpr uint64_t EXT_TOON_MATERIAL_INTERFACE = 0x2EC11ABF07;
constexpr uint64_t EXT_KEL_DISPLACEMENT_PROVIDER = 0x2EC72C18D0;
constexpr uint64_t EXT_KEL_VOLUME_PROVIDER = 0x2EC72C18D2;
constexpr uint64_t EXT_MESH_INFO = 0xBAD7832AA901;

// Interfaces without a name (their getInterfaceName is null); named here
// after their class.
constexpr uint64_t EXT_RENDER_VIEW = 0x77770004;
constexpr uint64_t EXT_RENDER_SETTINGS = 0x77770010;
constexpr uint64_t EXT_BITMAP_BUFFER = 0x77780003;
constexpr uint64_t EXT_RENDER_CHANNEL = 0x77836B59;
constexpr uint64_t EXT_OBJECT_SHADE_INSTANCE = 0x77915061;
constexpr uint64_t EXT_RTENGINE = 0x77B01F7E;
constexpr uint64_t EXT_GI_ENGINE_SETTINGS = 0x77AF3A32;
constexpr uint64_t EXT_IMAGE_BUFFER_SERVICE = 0x77B0C1FD;
constexpr uint64_t EXT_COMMAND_QUEUE = 0x2008031100;
constexpr uint64_t EXT_DEFAULT_LUMO_SHADE_INSTANCE = 0xFFFF0001;
constexpr uint64_t EXT_DEFAULT_LUMO_SHADE_DATA = 0xFFFF0002;
constexpr uint64_t EXT_DEFAULT_LUMO_SURFACE_PROPERTIES = 0xFFFF0003;
constexpr uint64_t EXT_PHOTON_LIGHT_MANAGER = 0xFFFF1001;

// The decimal forms other code writes these ids in.
static_assert(EXT_LUMO_PLUGIN == 2004287487, "EXT_LUMO_PLUGIN");
static_assert(EXT_RENDER_SETTINGS == 2004287504, "render settings");
static_assert(EXT_RENDER_VIEW == 2004287492, "render view");
static_assert(EXT_BITMAP_BUFFER == 2004353027, "bitmap buffer");
static_assert(EXT_RENDER_CHANNEL == 2005101401, "render channel");
static_assert(EXT_PIXEL_BUFFER_INTERFACE == 2005120901, "region pixel buffers");
static_assert(EXT_SDATA_OUTPUT_CHANNELS == 2005131001, "output channels");
static_assert(EXT_SDATA_UNITSINFO == 2007041201, "units info");
static_assert(EXT_LUMORENDERER_SCENEACCESS == 2007113001, "scene access");
static_assert(EXT_KEL_SEQUENCE_ENV == 200701291038, "sequence environment");
static_assert(EXT_TEXTURE == 0x77780002 && EXT_UVWGEN == 0x77780002, "colour textures and UVW generators");
static_assert(EXT_TEXTURE_FLOAT == 0x7782F8E5 && EXT_TEXTURE_INT == 0x7782F8EA, "value textures");
static_assert(EXT_TEXTURE_VECTOR == 0x7782F8E6, "vector textures");
static_assert(EXT_TEXTURE_TRANSFORM == 0x7782F8E9, "transform textures");
static_assert(EXT_SETTABLE_PARAM == 0xBABADED3 && EXT_INTERPOLATING == 0xBABADED00001, "parameter interfaces");

// The name an interface with this id reports, or null for unnamed and unknown
// ids. For the id EXT_TEXTURE and EXT_UVWGEN share, "EXT_TEXTURE".
const char *interfaceName(uint64_t id);

} // namespace LUtils
