// TexDirt rendered through the core: the camera between a receiver plane 0.5
// below it, whose BRDFDiffuse takes the dirt as its colour, and a large
// occluder 0.5 above it (h = 1, R = 4), lit by a direct light at normal
// incidence without shadows. The pixels show the open fraction: h/R with
// uniform directions, (h/R)² cosine weighted; 1 when the receiver is listed
// in render_nodes.
#include <gtest/gtest.h>

#include "tests/plugins/textures/TexDirt/dirt_scene.h"

using namespace dirtscene;

namespace {

TEST(TexDirtRender, PixelsShowTheOpenFraction) {
  struct Row {
    float distribution;
    bool receiverListed;
    float want;
  };
  for (const Row &r : {Row{0.0f, false, 0.25f}, Row{1.0f, false, 0.0625f}, Row{0.0f, true, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << r.distribution << " " << r.receiverListed);
    DirtScene s;
    ASSERT_NE(s.dirt, nullptr);
    s.receiver()->transforms = {Transform(Matrix(1), Vector(0.0f, 0.0f, -0.5f))};
    s.addPlane(0.5f, 7002);
    s.setFloat("radius", 4.0);
    s.setInt("subdivs", 32);
    s.setFloat("distribution", r.distribution);
    if (r.receiverListed) s.setNodes("render_nodes", {s.receiver()});
    s.shadeReceiverWithDirt();
    const std::vector<float> row = s.lit.render();
    ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
    for (int x : {0, 50, 100, 150, 200}) EXPECT_NEAR(row[size_t(x)], r.want, 0.02f * r.want) << x;
  }
}

} // namespace
