// The XSITex library: every descriptor it registers, in one list, built in
// the library's order (enumeration delivers them last built first). Only the
// layered texture names EXT_TEXTURE on its descriptor; every colour-texture
// instance answers it all the same.
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexXSI/tex_color8_mix.h"
#include "plugins/textures/TexXSI/tex_xsi_fabric.h"
#include "plugins/textures/TexXSI/tex_xsi_layered.h"
#include "plugins/textures/TexXSI/tex_xsi_wood.h"
#include "plugins/textures/TexXSI/xsi_blend_patterns.h"
#include "plugins/textures/TexXSI/xsi_cell_patterns.h"

namespace {

using namespace LumoTextures;

template <class T> struct XsiDesc : LumoSDK::TypeDesc<T> {
  XsiDesc(const char *name, uint64_t id) : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_LUMO_PLUGIN}) {}
};

struct TexXSICellDesc : XsiDesc<TexXSICell> {
  TexXSICellDesc() : XsiDesc("TexXSICell", 2008010300) {}
};
struct TexColor8MixDesc : XsiDesc<TexColor8Mix> {
  TexColor8MixDesc() : XsiDesc("TexColor8Mix", 2007112600) {}
};
struct TexXSIRockDesc : XsiDesc<TexXSIRock> {
  TexXSIRockDesc() : XsiDesc("TexXSIRock", 2008010401) {}
};
struct TexXSIWoodDesc : XsiDesc<TexXSIWood> {
  TexXSIWoodDesc() : XsiDesc("TexXSIWood", 2007121400) {}
};
struct TexXSILayeredDesc : LumoSDK::TypeDesc<TexXSILayered> {
  TexXSILayeredDesc() : TypeDesc("TexXSILayered", 2008040248, {LUtils::EXT_TEXTURE, LUtils::EXT_LUMO_PLUGIN}) {}
};
struct TexXSIVeinDesc : XsiDesc<TexXSIVein> {
  TexXSIVeinDesc() : XsiDesc("TexXSIVein", 2008052701) {}
};
struct TexXSIFabricDesc : XsiDesc<TexXSIFabric> {
  TexXSIFabricDesc() : XsiDesc("TexXSIFabric", 2008061601) {}
};
struct TexXSIRippleDesc : XsiDesc<TexXSIRipple> {
  TexXSIRippleDesc() : XsiDesc("TexXSIRipple", 2008060601) {}
};
struct TexXSIFlagstoneDesc : XsiDesc<TexXSIFlagstone> {
  TexXSIFlagstoneDesc() : XsiDesc("TexXSIFlagstone", 2008053001) {}
};
struct TexXSISnowDesc : XsiDesc<TexXSISnow> {
  TexXSISnowDesc() : XsiDesc("TexXSISnow", 2008102300) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("XSITex", "Softimage XSI - specific shaders", TexXSICellDesc, TexColor8MixDesc, TexXSIRockDesc,
                    TexXSIWoodDesc, TexXSILayeredDesc, TexXSIVeinDesc, TexXSIFabricDesc, TexXSIRippleDesc,
                    TexXSIFlagstoneDesc, TexXSISnowDesc);
