// MeshShadeData: the uvw mapping frame of a hit in world terms, and the
// requests it answers itself or passes on.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/geometry/base/def_mesh_info.h"
#include "plugins/geometry/base/mesh_shade_data.h"

using namespace LUtils;

namespace {

// Mesh data whose channel 4 has the object-space derivatives `derivs` and the
// uvw point (0.25, 0.5, 0.75) at every hit.
class FixedChannelMesh : public DefMeshInfo {
public:
  FixedChannelMesh() : DefMeshInfo(MeshParamHandles(), 0.0) {}
  Transform getUVWTransform(Vector &uvw, const LumoContext &rc, int channelId, const Matrix &g) override {
    if (channelId != 4) return DefMeshInfo::getUVWTransform(uvw, rc, channelId, g);
    uvw = Vector(0.25f, 0.5f, 0.75f);
    return Transform(derivs * g, uvw);
  }
  Matrix derivs{Vector(1, 2, 0), Vector(0, 1, 3), Vector(2, 0, 1)};
};

class Marker : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return 0x4242; }
  PluginBase *getPlugin() override { return nullptr; }
};

TEST(MeshShadeData, MappingFrameUndoesTheObjectToWorldMatrix) {
  const float c = std::cos(0.6f) * 2.0f, s = std::sin(0.6f) * 2.0f;
  const Transform tm(Matrix(Vector(c, s, 0), Vector(-s, c, 0), Vector(0.5f, 0, 3)), Vector(7, -1, 2));
  FixedChannelMesh mesh;
  MeshShadeData sd(&tm, &mesh);
  LumoContext rc;
  Transform out;
  EXPECT_EQ(&sd.getMapping(out, rc, 4), &out);
  EXPECT_EQ(out.offs, Vector(0.25f, 0.5f, 0.75f));
  // A world direction tm.m * d changes uvw by derivs * d: (out.m * tm.m) == derivs.
  for (int col = 0; col < 3; col++)
    for (int row = 0; row < 3; row++) {
      double sum = 0.0;
      for (int k = 0; k < 3; k++) sum += double(out.m.f[k][row]) * tm.m.f[col][k];
      EXPECT_NEAR(sum, mesh.derivs.f[col][row], 1e-5) << "row " << row << " column " << col;
    }
  // No such channel: identity and a zero uvw.
  sd.getMapping(out, rc, 9);
  EXPECT_EQ(out.m, Matrix(1));
  EXPECT_EQ(out.offs, Vector(0, 0, 0));
}

TEST(MeshShadeData, AnswersMappedSurfaceAndPassesTheRestOn) {
  const Transform tm(1);
  FixedChannelMesh mesh;
  Marker marker;
  PluginBase target;
  target.addInterface(&marker, 0);
  MeshShadeData alone(&tm, &mesh), forwarding(&tm, &mesh, &target);
  for (MeshShadeData *sd : {&alone, &forwarding}) {
    PluginInterface *m = static_cast<PluginBase *>(sd)->newInterface(EXT_MAPPED_SURFACE);
    ASSERT_EQ(m, static_cast<LumoSDK::MappedSurface *>(sd));
    EXPECT_EQ(m->getInterfaceID(), 0x77780010u);
    EXPECT_STREQ(m->getInterfaceName(), "EXT_MAPPED_SURFACE");
    EXPECT_EQ(m->getPlugin(), nullptr);
  }
  EXPECT_EQ(alone.newInterface(0x4242), nullptr);
  EXPECT_EQ(forwarding.newInterface(0x4242), &marker);
  EXPECT_EQ(forwarding.newInterface(0x100000000ull | EXT_MAPPED_SURFACE), nullptr);
  target.removeInterface(&marker);
}

} // namespace
