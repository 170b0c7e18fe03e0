// The XSITex library: every descriptor it registers, in one list, built in
// the library's order (enumeration delivers them last built first). Only the
// layered and bitmap textures name EXT_TEXTURE on their descriptors; every
// colour-texture instance answers it all the same. The float textures name
// EXT_TEXTURE_FLOAT.
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexXSI/tex_color8_mix.h"
#include "plugins/textures/TexXSI/tex_xsi_bitmap.h"
#include "plugins/textures/TexXSI/tex_xsi_fabric.h"
#include "plugins/textures/TexXSI/tex_xsi_gradient.h"
#include "plugins/textures/TexXSI/tex_xsi_layered.h"
#include "plugins/textures/TexXSI/tex_xsi_normal_map.h"
#include "plugins/textures/TexXSI/tex_xsi_wood.h"
#include "plugins/textures/TexXSI/xsi_blend_patterns.h"
#include "plugins/textures/TexXSI/xsi_cell_patterns.h"
#include "plugins/textures/TexXSI/xsi_color_textures.h"
#include "plugins/textures/TexXSI/xsi_incidence.h"
#include "plugins/textures/TexXSI/xsi_particles.h"
#include "plugins/textures/TexXSI/xsi_scalar_textures.h"

namespace {

using namespace LumoTextures;

// The three templates differ only in the interface list they hand to TypeDesc. A descriptor below
// therefore chooses what it names through its base alone, and passes on nothing but its name and
// id.
template <class T> struct XsiDesc : LumoSDK::TypeDesc<T> {
  // The base is spelled out in full because it depends on T, and an unqualified name is not looked
  // up in a dependent base.
  XsiDesc(const char *name, uint64_t id) : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_LUMO_PLUGIN}) {}
};
// For a texture that should already be known as a colour texture from its descriptor, before an
// instance exists.
template <class T> struct XsiColorDesc : LumoSDK::TypeDesc<T> {
  XsiColorDesc(const char *name, uint64_t id)
      : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_TEXTURE, LUtils::EXT_LUMO_PLUGIN}) {}
};
// For types whose result is a single float. Listing EXT_TEXTURE_FLOAT here describes the type
// only; the instance still has to answer that id itself when it is asked.
template <class T> struct XsiFloatDesc : LumoSDK::TypeDesc<T> {
  XsiFloatDesc(const char *name, uint64_t id)
      : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_TEXTURE_FLOAT, LUtils::EXT_LUMO_PLUGIN}) {}
};

struct TexXSICellDesc : XsiDesc<TexXSICell> {
  // The base needs no template argument here, since inside this struct XsiDesc already means
  // XsiDesc<TexXSICell>. The id differs from all others in this library, and a new descriptor must
  // keep it so.
  TexXSICellDesc() : XsiDesc("TexXSICell", 2008010300) {}
};
struct TexColor8MixDesc : XsiDesc<TexColor8Mix> {
  TexColor8MixDesc() : XsiDesc("TexColor8Mix", 2007112600) {}
};
struct TexXSIRockDesc : XsiDesc<TexXSIRock> {
  TexXSIRockDesc() : XsiDesc("TexXSIRock", 2008010401) {}
};
// A float texture among colour textures: the list follows the build order and is not grouped by
// kind.
struct TexSurfIncidenceDesc : XsiFloatDesc<TexSurfIncidence> {
  TexSurfIncidenceDesc() : XsiFloatDesc("TexSurfIncidence", 2008020819) {}
};
struct TexXSIWoodDesc : XsiDesc<TexXSIWood> {
  TexXSIWoodDesc() : XsiDesc("TexXSIWood", 2007121400) {}
};
struct TexXSIGradientDesc : XsiDesc<TexXSIGradient> {
  TexXSIGradientDesc() : XsiDesc("TexXSIGradient", 2007102219) {}
};
// Moving this one to XsiDesc would still compile, but would drop EXT_TEXTURE from what the
// descriptor names.
struct TexXSIBitmapDesc : XsiColorDesc<TexXSIBitmap> {
  TexXSIBitmapDesc() : XsiColorDesc("TexXSIBitmap", 2008013019) {}
};
struct TexXSILayeredDesc : XsiColorDesc<TexXSILayered> {
  TexXSILayeredDesc() : XsiColorDesc("TexXSILayered", 2008040248) {}
};
struct TexScalarMathBasicDesc : XsiFloatDesc<TexScalarMathBasic> {
  TexScalarMathBasicDesc() : XsiFloatDesc("TexScalarMathBasic", 2008030757) {}
};
struct TexInterpLinearDesc : XsiFloatDesc<TexInterpLinear> {
  TexInterpLinearDesc() : XsiFloatDesc("TexInterpLinear", 2008033150) {}
};
// The string repeats the class name letter for letter. Respelling it would register the type under
// another name.
struct TexDisplacacementRestrictDesc : XsiFloatDesc<TexDisplacacementRestrict> {
  TexDisplacacementRestrictDesc() : XsiFloatDesc("TexDisplacacementRestrict", 2008052854) {}
};
struct TexXSIVeinDesc : XsiDesc<TexXSIVein> {
  TexXSIVeinDesc() : XsiDesc("TexXSIVein", 2008052701) {}
};
struct TexXSIFabricDesc : XsiDesc<TexXSIFabric> {
  TexXSIFabricDesc() : XsiDesc("TexXSIFabric", 2008061601) {}
};
struct TexParticleShapeDesc : XsiDesc<TexParticleShape> {
  TexParticleShapeDesc() : XsiDesc("TexParticleShape", 2008111407) {}
};
struct TexXSIColorCorrectionDesc : XsiDesc<TexXSIColorCorrection> {
  TexXSIColorCorrectionDesc() : XsiDesc("TexXSIColorCorrection", 2008112750) {}
};
// Registered although its colour is constant, so that a scene that names it still gets a plug-in
// that takes its parameters.
struct TexBillboardParticleDesc : XsiDesc<TexBillboardParticle> {
  TexBillboardParticleDesc() : XsiDesc("TexBillboardParticle", 2008111056) {}
};
// The result decides the base, not the input: it reads a colour but gives a float.
struct TexColor2ScalarDesc : XsiFloatDesc<TexColor2Scalar> {
  TexColor2ScalarDesc() : XsiFloatDesc("TexColor2Scalar", 2008090815) {}
};
struct TexXSIScalar2ColorDesc : XsiDesc<TexXSIScalar2Color> {
  TexXSIScalar2ColorDesc() : XsiDesc("TexXSIScalar2Color", 2008021428) {}
};
struct TexXSIRippleDesc : XsiDesc<TexXSIRipple> {
  TexXSIRippleDesc() : XsiDesc("TexXSIRipple", 2008060601) {}
};
struct TexXSIColorMixDesc : XsiDesc<TexXSIColorMix> {
  TexXSIColorMixDesc() : XsiDesc("TexXSIColorMix", 2008072550) {}
};
struct TexXSIFlagstoneDesc : XsiDesc<TexXSIFlagstone> {
  TexXSIFlagstoneDesc() : XsiDesc("TexXSIFlagstone", 2008053001) {}
};
struct TexXSIFalloffDesc : XsiDesc<TexXSIFalloff> {
  TexXSIFalloffDesc() : XsiDesc("TexXSIFalloff", 2008041801) {}
};
struct TexXSISnowDesc : XsiDesc<TexXSISnow> {
  TexXSISnowDesc() : XsiDesc("TexXSISnow", 2008102300) {}
};
struct TexXSINormalMapDesc : XsiDesc<TexXSINormalMap> {
  TexXSINormalMapDesc() : XsiDesc("TexXSINormalMap", 2008121932) {}
};
struct TexXSIIntensityDesc : XsiDesc<TexXSIIntensity> {
  TexXSIIntensityDesc() : XsiDesc("TexXSIIntensity", 2008041244) {}
};
struct TexXSIMultiDesc : XsiFloatDesc<TexXSIMulti> {
  TexXSIMultiDesc() : XsiFloatDesc("TexXSIMulti", 2008110452) {}
};

} // namespace

// A descriptor struct does nothing until it is listed here. The position counts too: as delivery
// runs from the last built to the first, TexXSIMulti comes out first and TexXSICell last, and an
// entry inserted in the middle moves the ones before it one place back.
LUMO_PLUGIN_LIBRARY("XSITex", "Softimage XSI - specific shaders", TexXSICellDesc, TexColor8MixDesc, TexXSIRockDesc,
                    TexSurfIncidenceDesc, TexXSIWoodDesc, TexXSIGradientDesc, TexXSIBitmapDesc, TexXSILayeredDesc,
                    TexScalarMathBasicDesc, TexInterpLinearDesc, TexDisplacacementRestrictDesc, TexXSIVeinDesc,
                    TexXSIFabricDesc, TexParticleShapeDesc, TexXSIColorCorrectionDesc, TexBillboardParticleDesc,
                    TexColor2ScalarDesc, TexXSIScalar2ColorDesc, TexXSIRippleDesc, TexXSIColorMixDesc,
                    TexXSIFlagstoneDesc, TexXSIFalloffDesc, TexXSISnowDesc, TexXSINormalMapDesc, TexXSIIntensityDesc,
                    TexXSIMultiDesc);
