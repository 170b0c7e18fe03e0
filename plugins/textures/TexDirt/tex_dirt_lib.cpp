// The TexDirt library: one type, the ambient-occlusion texture.
#include "plugins/textures/TexDirt/tex_dirt.h"
#include "plugins/textures/onetype/one_type_texture.h"

using LumoTextures::TexDirt;

LUMO_ONE_TYPE_TEXTURE(TexDirt, "TexDirt", 200602170, "Dirt Texture plugin for Lumo");
