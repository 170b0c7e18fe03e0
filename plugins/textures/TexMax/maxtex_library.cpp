// The MaxTex library: every descriptor it registers, in one list, so that the
// order of the library's list does not depend on the order in which the
// linker runs static constructors of different files. Enumeration delivers
// them last built first.
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexMax/color_correction.h"
#include "plugins/textures/TexMax/max_lights.h"
#include "plugins/textures/TexMax/mtl_obj_bbox.h"
#include "plugins/textures/TexMax/tex_bezier_curve.h"
#include "plugins/textures/TexMax/tex_combine_color.h"
#include "plugins/textures/TexMax/tex_combine_float.h"
#include "plugins/textures/TexMax/tex_falloff.h"
#include "plugins/textures/TexMax/tex_grad_ramp.h"
#include "plugins/textures/TexMax/tex_gradient.h"
#include "plugins/textures/TexMax/tex_layered_max.h"
#include "plugins/textures/TexMax/tex_marble_max.h"
#include "plugins/textures/TexMax/tex_mask_max.h"
#include "plugins/textures/TexMax/tex_mix_max.h"
#include "plugins/textures/TexMax/tex_noise_max.h"
#include "plugins/textures/TexMax/tex_normal_map.h"
#include "plugins/textures/TexMax/tex_output.h"
#include "plugins/textures/TexMax/tex_rgb_multiply.h"
#include "plugins/textures/TexMax/tex_rgb_tint.h"
#include "plugins/textures/TexMax/tex_smoke.h"
#include "plugins/textures/TexMax/tex_speckle.h"
#include "plugins/textures/TexMax/tex_splat.h"
#include "plugins/textures/TexMax/tex_stucco.h"
#include "plugins/textures/TexMax/tex_swirl.h"
#include "plugins/textures/TexMax/tex_tiles.h"
#include "plugins/textures/TexMax/uvwgen_object_bbox.h"

namespace {

using namespace LumoTextures;

// Defines one descriptor type for each plugin of the MaxTex library and hands them all to the
// registration macro, which receives type names only. Each concrete descriptor therefore has a
// default constructor that passes its base a name, a numeric id and, directly or through a
// template, the interfaces the type answers. The colour, float and bounding-box templates fix that
// interface list once per kind, while the lights spell theirs out. The anonymous namespace keeps
// the descriptor names local to this translation unit. A new type needs both a descriptor and an
// entry in the macro's list.
struct OmniLightMaxDesc : LumoSDK::TypeDesc<OmniLightMax> {
  OmniLightMaxDesc() : TypeDesc("LightOmniMax", 2009032101, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};
// The lights share no template, so a change to the interfaces a light answers has to be made in
// each of the three light descriptors.
struct SpotLightMaxDesc : LumoSDK::TypeDesc<SpotLightMax> {
  SpotLightMaxDesc() : TypeDesc("LightSpotMax", 2009032102, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};
struct DirectLightMaxDesc : LumoSDK::TypeDesc<DirectLightMax> {
  DirectLightMaxDesc() : TypeDesc("LightDirectMax", 2009032103, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

// The descriptor of a colour texture (and of a float texture) of the library.
template <class T> struct ColorTexDesc : LumoSDK::TypeDesc<T> {
  // The base depends on T, so the template has to name it in full; the concrete descriptors can
  // use the short injected name because their base is a known type.
  ColorTexDesc(const char *name, uint64_t id)
      : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_TEXTURE, LUtils::EXT_LUMO_PLUGIN}) {}
};
template <class T> struct FloatTexDesc : LumoSDK::TypeDesc<T> {
  // EXT_TEXTURE_FLOAT stands where the colour template has EXT_TEXTURE, so the choice of template
  // decides which kind of texture a descriptor query finds.
  FloatTexDesc(const char *name, uint64_t id)
      : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_TEXTURE_FLOAT, LUtils::EXT_LUMO_PLUGIN}) {}
};

// The bounding-box types are reached by name only: they answer no interface
// of their own to a descriptor query.
template <class T> struct BBoxDesc : LumoSDK::TypeDesc<T> {
  BBoxDesc(const char *name, uint64_t id) : LumoSDK::TypeDesc<T>(name, id, {LUtils::EXT_LUMO_PLUGIN}) {}
};

// The ids in this list all differ; a new descriptor has to bring one that none of the others uses.
struct ColorCorrectionDesc : ColorTexDesc<ColorCorrection> {
  ColorCorrectionDesc() : ColorTexDesc("ColorCorrection", 200808011) {}
};
struct TexLayeredMaxDesc : ColorTexDesc<TexLayeredMax> {
  TexLayeredMaxDesc() : ColorTexDesc("TexLayeredMax", 2008072702) {}
};
struct TexSwirlDesc : ColorTexDesc<TexSwirl> {
  TexSwirlDesc() : ColorTexDesc("TexSwirl", 2008140801) {}
};
// The registered name is TexMix, without the suffix of the class, so a lookup by name has to use
// the string and not the C++ type name.
struct TexMixMaxDesc : ColorTexDesc<TexMixMax> {
  TexMixMaxDesc() : ColorTexDesc("TexMix", 2008210701) {}
};
// One descriptor serves both the colour texture and its float part: TexFalloff publishes that part
// as its blend_output, so TexFalloffFloat has no entry of its own in the list.
struct TexFalloffDesc : ColorTexDesc<TexFalloff> {
  TexFalloffDesc() : ColorTexDesc("TexFalloff", 2007110201) {}
};
struct TexGradientDesc : ColorTexDesc<TexGradient> {
  TexGradientDesc() : ColorTexDesc("TexGradient", 2007110202) {}
};
// MtlObjBBox is a material, yet its descriptor lists EXT_LUMO_PLUGIN alone and does not announce
// EXT_MATERIAL.
struct MtlObjBBoxDesc : BBoxDesc<MtlObjBBox> {
  MtlObjBBoxDesc() : BBoxDesc("MtlObjBBox", 2007110301) {}
};
struct UVWGenObjectBBoxDesc : BBoxDesc<UVWGenObjectBBox> {
  UVWGenObjectBBoxDesc() : BBoxDesc("UVWGenObjectBBox", 2007110302) {}
};
struct TexBezierCurveDesc : FloatTexDesc<TexBezierCurve> {
  TexBezierCurveDesc() : FloatTexDesc("TexBezierCurve", 2008040290) {}
};

struct TexGradRampDesc : ColorTexDesc<TexGradRamp> {
  TexGradRampDesc() : ColorTexDesc("TexGradRamp", 200806241) {}
};
struct TexSplatDesc : ColorTexDesc<TexSplat> {
  TexSplatDesc() : ColorTexDesc("TexSplat", 2007103001) {}
};
struct TexStuccoDesc : ColorTexDesc<TexStucco> {
  TexStuccoDesc() : ColorTexDesc("TexStucco", 2007110101) {}
};
struct TexSmokeDesc : ColorTexDesc<TexSmoke> {
  TexSmokeDesc() : ColorTexDesc("TexSmoke", 2007110102) {}
};
struct TexSpeckleDesc : ColorTexDesc<TexSpeckle> {
  TexSpeckleDesc() : ColorTexDesc("TexSpeckle", 2007110103) {}
};
struct TexTilesDesc : ColorTexDesc<TexTiles> {
  TexTilesDesc() : ColorTexDesc("TexTiles", 200809051) {}
};
struct TexMarbleMaxDesc : ColorTexDesc<TexMarbleMax> {
  TexMarbleMaxDesc() : ColorTexDesc("TexMarbleMax", 2008190601) {}
};
struct TexMaskMaxDesc : ColorTexDesc<TexMaskMax> {
  TexMaskMaxDesc() : ColorTexDesc("TexMaskMax", 2009031701) {}
};
struct TexNoiseMaxDesc : ColorTexDesc<TexNoiseMax> {
  TexNoiseMaxDesc() : ColorTexDesc("TexNoiseMax", 2007110104) {}
};
struct TexOutputDesc : ColorTexDesc<TexOutput> {
  TexOutputDesc() : ColorTexDesc("TexOutput", 2007110401) {}
};
// Registered as TexNormalMapFlip although the class is TexNormalMap; renaming either one does not
// change the other.
struct TexNormalMapDesc : ColorTexDesc<TexNormalMap> {
  TexNormalMapDesc() : ColorTexDesc("TexNormalMapFlip", 2009021701) {}
};
struct TexCombineFloatDesc : FloatTexDesc<TexCombineFloat> {
  TexCombineFloatDesc() : FloatTexDesc("TexCombineFloat", 2008113001) {}
};
struct TexCombineColorDesc : ColorTexDesc<TexCombineColor> {
  TexCombineColorDesc() : ColorTexDesc("TexCombineColor", 2009031702) {}
};
// This type and TexRGBMultiply are registered with a Max suffix that their classes do not carry.
struct TexRGBTintDesc : ColorTexDesc<TexRGBTint> {
  TexRGBTintDesc() : ColorTexDesc("TexRGBTintMax", 2009032301) {}
};
struct TexRGBMultiplyDesc : ColorTexDesc<TexRGBMultiply> {
  TexRGBMultiplyDesc() : ColorTexDesc("TexRGBMultiplyMax", 2009032302) {}
};

} // namespace

// The order of the arguments is the registration order and is independent of the order of the
// definitions above: TexGradRampDesc is defined after TexBezierCurveDesc but registered well
// before it. As enumeration runs backwards, TexRGBMultiplyDesc comes out first and
// OmniLightMaxDesc last, so inserting or moving an entry shifts what enumerating code sees.
LUMO_PLUGIN_LIBRARY("MaxTex", "3dsMax-specific shaders", OmniLightMaxDesc, SpotLightMaxDesc, DirectLightMaxDesc,
                    ColorCorrectionDesc, TexGradRampDesc, TexLayeredMaxDesc, TexSplatDesc, TexStuccoDesc, TexSmokeDesc,
                    TexSpeckleDesc, TexTilesDesc, TexSwirlDesc, TexMarbleMaxDesc, TexMixMaxDesc, TexMaskMaxDesc,
                    TexNoiseMaxDesc, TexFalloffDesc, TexGradientDesc, MtlObjBBoxDesc, UVWGenObjectBBoxDesc,
                    TexOutputDesc, TexNormalMapDesc, TexBezierCurveDesc, TexCombineFloatDesc, TexCombineColorDesc,
                    TexRGBTintDesc, TexRGBMultiplyDesc);
