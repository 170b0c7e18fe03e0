// The SamplerInfo library: its descriptors, built in this order in this one
// source so that enumeration never depends on link order.
#include "lumo/sdk.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/samplerinfo/tex_sampler.h"

namespace {

struct TexSamplerDesc : LumoSDK::TypeDesc<LumoTextures::TexSampler> {
  TexSamplerDesc() : TypeDesc("TexSampler", 2005072201, {LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace

// The colour, float and vector operators follow TexSampler in this list.
LUMO_PLUGIN_LIBRARY("SamplerInfo", "Sampler info texture and vector/color operations for Lumo", TexSamplerDesc);
