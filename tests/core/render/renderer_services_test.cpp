// What the renderer offers plug-ins during a render: its interface list of
// render-wide objects, the environment along a ray and frame times.
#include <gtest/gtest.h>

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "tests/support/render_fixtures.h"

namespace {

using namespace render_fixtures;

// The ID is given per object, so one type can stand in for several render-wide objects; no plug-in
// stands behind it, so getPlugin answers null.
struct SharedObject : PluginInterface {
  explicit SharedObject(uint64_t id) : id(id) {}
  uint64_t getInterfaceID() override { return id; }
  PluginBase *getPlugin() override { return nullptr; }
  uint64_t id;
};

// Both kinds of write go into one tally, so a zero proves that nothing was written through the
// context's writer.
struct CountingWriter : LumoChannelWriter {
  void writeColor(int, const Color &) override { ++writes; }
  void writeFloat(int, float) override { ++writes; }
  int writes = 0;
};

TEST(RendererServices, InterfaceListHoldsRenderWideObjects) {
  RenderSetup s(2, 2, 2, 1);
  SharedObject noise(0x77A213C9), boxes(0x77A2129D);
  LumoRenderer &r = s.renderer;
  EXPECT_EQ(r.newInterface(0x77A213C9), nullptr);
  ASSERT_EQ(r.addInterface(&noise, 0), 1);
  ASSERT_EQ(r.addInterface(&boxes, 0), 1);
  EXPECT_EQ(r.newInterface(0x77A213C9), &noise);
  EXPECT_EQ(r.newInterface(0x77A2129D), &boxes);
  // Removal is by object and answers 1 only while the object is listed: the second try for noise
  // answers 0.
  EXPECT_EQ(r.removeInterface(&noise), 1);
  EXPECT_EQ(r.newInterface(0x77A213C9), nullptr);
  EXPECT_EQ(r.removeInterface(&noise), 0);
  // Both objects are declared after s and so destroyed before its renderer; taking them out leaves
  // no dangling pointer in the list.
  EXPECT_EQ(r.removeInterface(&boxes), 1);
}

TEST(RendererServices, EnvironmentAlongARayLeavesTheContextAlone) {
  RenderSetup s(2, 2, 2, 1);
  s.fdata.background = Color(0.2f, 0.4f, 0.6f);
  ASSERT_EQ(s.renderer.beginSequence(&s.sdata), 1);
  ASSERT_EQ(s.renderer.beginFrame(&s.fdata), 1);
  LumoContext rc;
  CountingWriter writer;
  // The writer and the odd colour 9 are markers: the lookup must hand its colour back by value and
  // leave both in place, with no channel written.
  rc.channelWriter = &writer;
  rc.shadeResult.color = Color(9.0f);
  LumoRenderer &r = s.renderer;
  const Color c = r.getEnvironment(rc);
  EXPECT_EQ(c, Color(0.2f, 0.4f, 0.6f));
  EXPECT_EQ(rc.shadeResult.color, Color(9.0f));
  EXPECT_EQ(rc.channelWriter, &writer);
  EXPECT_EQ(writer.writes, 0);
  s.renderer.endFrame();
  s.renderer.endSequence();
}

TEST(RendererServices, TimeInFramesIsTheShutterFraction) {
  RenderSetup s(2, 2, 2, 1);
  const struct {
    double start, end, t, expected;
  } cases[] = {
      {10.0, 10.5, 10.0, 0.0},
      {10.0, 10.5, 10.25, 0.5},
      {10.0, 10.5, 10.5, 1.0},
      {3.0, 3.0, 3.0, 0.0},
  };
  ASSERT_EQ(s.renderer.beginSequence(&s.sdata), 1);
  for (const auto &c : cases) {
    s.fdata.frameStart = c.start;
    s.fdata.frameEnd = c.end;
    ASSERT_EQ(s.renderer.beginFrame(&s.fdata), 1);
    EXPECT_NEAR(s.renderer.getTimeInFrames(c.t), c.expected, 1e-12) << c.t;
    s.renderer.endFrame();
  }
  s.renderer.endSequence();
}

} // namespace
