// BRDFSimbiont on the lit plane: the red Lambert fallback while the kit has
// no components, then, once they are there, a constant shader that renders
// as BRDFDiffuse of the same colour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

namespace fs = std::filesystem;

// The row of the lit plane shaded by BRDFDiffuse of colour c.
std::vector<Color> diffusePlaneRow(const Color &c) {
  LitPlaneScene scene;
  // Without a diffuse plug-in the colour is skipped, so set is not handed a null plug-in.
  if (scene.diffuse) scene.set(scene.diffuse, new DefColorParam("color", c));
  return scene.renderColours();
}

// The size check comes first because the loop indexes both rows by the length of got. A failed
// ASSERT leaves only this helper; the calling test carries on.
void expectRowsWithin(const std::vector<Color> &got, const std::vector<Color> &want, float tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t x = 0; x < got.size(); ++x) {
    EXPECT_NEAR(got[x].r, want[x].r, tolerance) << x;
    EXPECT_NEAR(got[x].g, want[x].g, tolerance) << x;
    EXPECT_NEAR(got[x].b, want[x].b, tolerance) << x;
  }
}

// Returns the texts of one level but clears the messages of every level, so a second call for
// another level finds nothing from the same render. Read one level per render.
std::vector<std::string> messagesAt(render_fixtures::RecordingProgress &p, int level) {
  std::lock_guard<std::mutex> g(p.mutex);
  std::vector<std::string> out;
  for (const auto &m : p.messages)
    if (m.level == level) out.push_back(m.text);
  p.messages.clear();
  return out;
}

TEST(BRDFSimbiontRender, ALitPlaneIsRedLambertUntilTheComponentsComeThenTheShadersColour) {
  // A copy of the library is a module of its own, with an engine not yet started.
  const fs::path dir = fs::temp_directory_path() / ("simbiont_plane_" + std::to_string(::getpid()));
  // A folder left under the same process id could already hold DTE_Components, and the first
  // render would then not fall back to red.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path built = LumoTest::inBuild(LUMO_PLUGIN_DIR);
  const fs::path library = dir / "lumo_BRDFSimbiont.so";
  fs::copy_file(built / "lumo_BRDFSimbiont.so", library);
  const std::string file = (dir / "plain.dsts").string();
  const Color c(0.25f, 0.5f, 0.75f);
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // plug-in opens it.
  std::ofstream(file, std::ios::binary) << "dsts 1\nkind shader\nchannel 0 constant(0.25, 0.5, 0.75)\nchannel 3 1\n";

  const std::vector<Color> red = diffusePlaneRow(Color(1.0f, 0.0f, 0.0f));
  const std::vector<Color> coloured = diffusePlaneRow(c);
  {
    // The inner block destroys the scene before the directory with its library and shader file is
    // removed.
    LitPlaneScene scene;
    ASSERT_NE(scene.s.manager->loadLibrary(library.string().c_str(), &scene.s.host, nullptr), nullptr);
    Plugin *shaded = scene.s.manager->newPlugin("BRDFSimbiont", nullptr, 0);
    ASSERT_NE(shaded, nullptr);
    scene.set(shaded, new DefStringParam("file", file.c_str()));
    scene.nodes.back()->bsdf = static_cast<BSDFInterface *>(shaded->newInterface(EXT_BSDF));

    const std::vector<Color> fallback = scene.renderColours();
    const std::string folder = (dir / "DTE_Components").string();
    EXPECT_EQ(messagesAt(scene.s.progress, MSG_WARNING),
              (std::vector<std::string>{"Failed to add DarkTree components from \"" + folder + "\"\n",
                                        "DarkTree material \"" + file + "\" failed to load.\n"}));
    ASSERT_EQ(fallback.size(), size_t(LitPlaneScene::width));
    for (size_t x = 0; x < fallback.size(); ++x) {
      EXPECT_EQ(fallback[x].g, 0.0f) << x;
      EXPECT_EQ(fallback[x].b, 0.0f) << x;
    }
    // Rules out a black row, which would pass the zero checks on green and blue.
    EXPECT_GT(fallback[LitPlaneScene::width / 2].r, 0.05f);
    // The tolerance is one step of an 8-bit channel, about 0.0039.
    expectRowsWithin(fallback, red, 1.0f / 255.0f);

    // The scene and plug-in stay as they are; only the folder is new, so the second render has to
    // retry the start-up that failed in the first.
    fs::copy(built / "DTE_Components", folder);
    const std::vector<Color> shader = scene.renderColours();
    const std::vector<std::string> infos = messagesAt(scene.s.progress, MSG_INFO);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "DarkTree material \"" + file + "\" loaded.\n"), infos.end());
    expectRowsWithin(shader, coloured, 1.0f / 255.0f);
  }
  fs::remove_all(dir);
}

} // namespace
