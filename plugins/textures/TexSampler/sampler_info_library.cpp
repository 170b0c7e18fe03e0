// The SamplerInfo library: its descriptors, built in this order in this one
// source so that enumeration never depends on link order.
#include "lumo/sdk.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexSampler/float3_to_acolor.h"
#include "plugins/textures/TexSampler/tex_acolor_op.h"
#include "plugins/textures/TexSampler/tex_float_op.h"
#include "plugins/textures/TexSampler/tex_sampler.h"
#include "plugins/textures/TexSampler/tex_vector_op.h"

namespace {

using LUtils::EXT_LUMO_PLUGIN;
using LUtils::EXT_TEXTURE;

struct TexSamplerDesc : LumoSDK::TypeDesc<LumoTextures::TexSampler> {
  TexSamplerDesc() : TypeDesc("TexSampler", 2005072201, {EXT_LUMO_PLUGIN}) {}
};
struct TexVectorOpDesc : LumoSDK::TypeDesc<LumoTextures::TexVectorOp> {
  TexVectorOpDesc() : TypeDesc("TexVectorOp", 2005072202, {EXT_LUMO_PLUGIN}) {}
};
struct TexFloatOpDesc : LumoSDK::TypeDesc<LumoTextures::TexFloatOp> {
  TexFloatOpDesc() : TypeDesc("TexFloatOp", 2005072205, {EXT_LUMO_PLUGIN}) {}
};
// Its instances answer EXT_TEXTURE as well, yet the descriptor names only
// the plug-in interface: a consumer asks the instance, not the descriptor.
struct TexAColorOpDesc : LumoSDK::TypeDesc<LumoTextures::TexAColorOp> {
  TexAColorOpDesc() : TypeDesc("TexAColorOp", 2005072206, {EXT_LUMO_PLUGIN}) {}
};
struct Float3ToAColorDesc : LumoSDK::TypeDesc<LumoTextures::Float3ToAColor> {
  Float3ToAColorDesc() : TypeDesc("Float3ToAColor", 2005081818, {EXT_TEXTURE, EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("SamplerInfo", "Sampler info texture and vector/color operations for Lumo", TexSamplerDesc,
                    TexVectorOpDesc, TexFloatOpDesc, TexAColorOpDesc, Float3ToAColorDesc);
