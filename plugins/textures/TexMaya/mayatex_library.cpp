// The MayaTex library: its seventeen descriptors in one list, built in this
// order so that enumeration, which delivers them last built first, starts
// with TexMeshVertexColor.
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexMaya/float_to_tex.h"
#include "plugins/textures/TexMaya/maya_gamma.h"
#include "plugins/textures/TexMaya/maya_hsv_textures.h"
#include "plugins/textures/TexMaya/maya_mtl_matte.h"
#include "plugins/textures/TexMaya/maya_projection_tex.h"
#include "plugins/textures/TexMaya/maya_vector_textures.h"
#include "plugins/textures/TexMaya/mesh_data_textures.h"
#include "plugins/textures/TexMaya/multiply_divide.h"
#include "plugins/textures/TexMaya/tex_condition2.h"
#include "plugins/textures/TexMaya/tex_maya_contrast.h"
#include "plugins/textures/TexMaya/tex_plus_minus_average.h"
#include "plugins/textures/TexMaya/tex_set_range.h"
#include "plugins/textures/TexMaya/uvwgen_maya_place2d.h"

namespace {

using namespace LumoTextures;

// The descriptors of the colour and float textures offer EXT_TEXTURE (the
// float ones too, though their instances answer only EXT_TEXTURE_FLOAT); the
// generator offers the same number as EXT_UVWGEN.
template <class T> struct MayaTexDesc : LumoSDK::TypeDesc<T> {
  // Passes on the name and number a concrete descriptor gives and fixes the interface list, so the
  // descriptors built on it cannot differ in what they offer. They take no arguments because the
  // library list below names types only.
  MayaTexDesc(const char *name, uint64_t id)
      : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_TEXTURE, LUtils::EXT_LUMO_PLUGIN}) {}
};
// The matte, gamma and multiply-divide descriptors offer nothing but
// EXT_LUMO_PLUGIN, whatever their instances answer.
template <class T> struct MayaPluginDesc : LumoSDK::TypeDesc<T> {
  // The shorter list is the only difference from MayaTexDesc; moving a descriptor from one base to
  // the other changes what it offers.
  MayaPluginDesc(const char *name, uint64_t id) : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_LUMO_PLUGIN}) {}
};

// The registered name has a Maya prefix that the class name lacks. The instance is itself a colour
// texture that forwards to its "color" output, which the descriptor does not tell.
struct MultiplyDivideDesc : MayaPluginDesc<MultiplyDivide> {
  MultiplyDivideDesc() : MayaPluginDesc("MayaMultiplyDivide", 2006072902) {}
};
// Here the instance is no texture at all: the colour comes from its GammaTex member, registered as
// the "color" output.
struct GammaDesc : MayaPluginDesc<Gamma> {
  GammaDesc() : MayaPluginDesc("MayaGamma", 2006072903) {}
};
// The instance is a material, yet EXT_MATERIAL is not among the offered interfaces.
struct MayaMtlMatteDesc : MayaPluginDesc<MayaMtlMatte> {
  MayaMtlMatteDesc() : MayaPluginDesc("MayaMtlMatte", 2006113001) {}
};
// Built on TypeDesc directly, because neither helper template lists EXT_UVWGEN.
struct UVWGenMayaPlace2dTextureDesc : LumoSDK::TypeDesc<UVWGenMayaPlace2dTexture> {
  UVWGenMayaPlace2dTextureDesc()
      : TypeDesc("UVWGenMayaPlace2dTexture", 2008041904, {LUtils::EXT_UVWGEN, LUtils::EXT_LUMO_PLUGIN}) {}
};
struct MayaProjectionTexDesc : MayaTexDesc<MayaProjectionTex> {
  MayaProjectionTexDesc() : MayaTexDesc("MayaProjectionTex", 2008052101) {}
};
struct TexRGBToHSVDesc : MayaTexDesc<TexRGBToHSV> {
  TexRGBToHSVDesc() : MayaTexDesc("TexRGBToHSV", 2008061301) {}
};
struct TexHSVToRGBDesc : MayaTexDesc<TexHSVToRGB> {
  TexHSVToRGBDesc() : MayaTexDesc("TexHSVToRGB", 2008061302) {}
};
struct TexSetRangeDesc : MayaTexDesc<TexSetRange> {
  TexSetRangeDesc() : MayaTexDesc("TexSetRange", 2008082701) {}
};
struct TexVectorProductDesc : MayaTexDesc<TexVectorProduct> {
  TexVectorProductDesc() : MayaTexDesc("TexVectorProduct", 2008082702) {}
};
struct TexVectorToColorDesc : MayaTexDesc<TexVectorToColor> {
  TexVectorToColorDesc() : MayaTexDesc("TexVectorToColor", 2008082703) {}
};
// One of the float textures: the instance gives its distance through getTexFloat, while the
// descriptor offers EXT_TEXTURE like the colour textures.
struct TexDistanceBetweenDesc : MayaTexDesc<TexDistanceBetween> {
  TexDistanceBetweenDesc() : MayaTexDesc("TexDistanceBetween", 2008082801) {}
};
// The class derives from the plain plugin base and gives its results through three outputs, though
// its descriptor offers EXT_TEXTURE.
struct TexPlusMinusAverageDesc : MayaTexDesc<TexPlusMinusAverage> {
  TexPlusMinusAverageDesc() : MayaTexDesc("TexPlusMinusAverage", 2009021001) {}
};
struct FloatToTexDesc : MayaTexDesc<FloatToTex> {
  FloatToTexDesc() : MayaTexDesc("FloatToTex", 2009021002) {}
};
struct TexCondition2Desc : MayaTexDesc<TexCondition2> {
  TexCondition2Desc() : MayaTexDesc("TexCondition2", 2009021201) {}
};
struct TexUVWGenToTextureDesc : MayaTexDesc<TexUVWGenToTexture> {
  TexUVWGenToTextureDesc() : MayaTexDesc("TexUVWGenToTexture", 2009021202) {}
};
struct TexMayaContrastDesc : MayaTexDesc<TexMayaContrast> {
  TexMayaContrastDesc() : MayaTexDesc("TexMayaContrast", 2009022001) {}
};
struct TexMeshVertexColorDesc : MayaTexDesc<TexMeshVertexColor> {
  TexMeshVertexColorDesc() : MayaTexDesc("TexMeshVertexColor", 2009022301) {}
};

} // namespace

// The order of the arguments is the order of building, so it is part of the behaviour: a
// descriptor added at the end would take the place of TexMeshVertexColor as the first one
// enumerated. The numbers rise along the list and no two are equal. A descriptor defined above but
// left out here would not be part of the library.
LUMO_PLUGIN_LIBRARY("MayaTex", "Maya-specific shaders", MultiplyDivideDesc, GammaDesc, MayaMtlMatteDesc,
                    UVWGenMayaPlace2dTextureDesc, MayaProjectionTexDesc, TexRGBToHSVDesc, TexHSVToRGBDesc,
                    TexSetRangeDesc, TexVectorProductDesc, TexVectorToColorDesc, TexDistanceBetweenDesc,
                    TexPlusMinusAverageDesc, FloatToTexDesc, TexCondition2Desc, TexUVWGenToTextureDesc,
                    TexMayaContrastDesc, TexMeshVertexColorDesc);
