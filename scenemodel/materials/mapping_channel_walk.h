// The mapping-channel walk: moves the channel UVW generators under a
// texture, BRDF layer or material from one mesh mapping channel to another.
// Channels are the mesh's mapping channel numbers; an old channel below 0
// stands for every channel. The trees are changed in place (every holder of
// a shared child sees it); empty references are skipped. Scene model thread.
#pragma once

#include <memory>

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/base_material.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"

namespace TmkLumoCore {

// A channel generator (GenChannelUVW) on oldChannel, or on any channel when
// oldChannel < 0, moves to newChannel; other generators are left.
void RemapUVWGenChannel(const std::shared_ptr<BaseUVW> &uvwgen, int newChannel, int oldChannel);

// The generators of bitmap, UVW, cloth and bulge textures; noise, checker
// and grid textures walk their two sub-textures, then their generator;
// invert textures their sub-texture, blend textures their two. Fresnel,
// AColor, ramp and sky textures are left.
void RemapTextureUVWChannel(const std::shared_ptr<BaseTexture> &texture, int newChannel, int oldChannel);

// Every texture of the layer.
void RemapBRDFUVWChannels(const std::shared_ptr<Base_BRDF> &brdf, int newChannel, int oldChannel);

// A layered material walks its layers; bump, displaced and alpha
// contribution materials their wrapped material, then their texture; linked,
// override-environment and object-exclusion materials their wrapped
// material; angle blends both materials. Other kinds are left (their
// children included).
void RemapMaterialUVWChannels(const std::shared_ptr<BaseMaterial> &material, int newChannel, int oldChannel);

} // namespace TmkLumoCore
