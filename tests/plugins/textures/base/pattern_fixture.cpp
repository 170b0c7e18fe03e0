// A two-type library built with the texture libraries' descriptor pattern:
// a constant texture and a counting UVW generator.
#include "plugins/textures/TexMax/maxtex_desc.h"
#include "tests/plugins/textures/base/texture_fixtures.h"

namespace {

using namespace TexFixtures;

struct ConstantDesc : MaxTexDesc<ConstantTexture, CommonTextureParams> {
  ConstantDesc() : MaxTexDesc("TexConstantFixture", 2009999901, EXT_TEXTURE) {}
};
struct GenDesc : MaxTexDesc<CountingUVWGen, CountingUVWGenParams> {
  GenDesc() : MaxTexDesc("UVWGenCountingFixture", 200999992, 0) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MaxTexFixture", "Texture pattern fixture", ConstantDesc, GenDesc);
