// A two-type library registered as every plug-in library is: a constant
// texture and a counting UVW generator.
#include "plugins/sdk/lib_desc.h"
#include "tests/plugins/textures/base/texture_fixtures.h"

namespace {

using namespace TexFixtures;

struct ConstantDesc : LumoSDK::TypeDesc<ConstantTexture> {
  ConstantDesc() : TypeDesc("TexConstantFixture", 2009999901, {EXT_TEXTURE, EXT_LUMO_PLUGIN}) {}
};
struct GenDesc : LumoSDK::TypeDesc<CountingUVWGen> {
  GenDesc() : TypeDesc("UVWGenCountingFixture", 200999992, {EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MaxTexFixture", "Texture pattern fixture", ConstantDesc, GenDesc);
