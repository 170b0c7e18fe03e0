// LightIES as the plug-in manager loads it: its library and parameters, the
// real files through its attenuation in both modes, the photometric scaling
// (colour average, power, filter colour), the error records of files it
// cannot read and the isotropic light it then gives, the luminous opening
// for soft shadows and its photons; and rendered over the lit plane.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/lights/LightIES/ies_profile.h"
#include "tests/support/lit_plane_scene.h"
#include "tests/support/loaded_light.h"
#include "tests/support/recording_progress.h"

using namespace LightFixtures;

namespace {

// The real photometric files, kept in the source tree.
std::string iesData(const char *name) { return LumoTest::inBuild(LUMO_IES_DATA_DIR) + "/" + name; }

class LightIESTest : public LoadedLight {
protected:
  void SetUp() override {
    load(LIGHT_IES_LIBRARY, "LightIES");
    progress.messages.clear();
    renderer.sequence.progress = &progress;
  }
  void setFile(const std::string &path) { set(new DefStringParam("ies_file", path.c_str())); }
  std::vector<std::string> errors() const { return progress.at(LUtils::MSG_ERROR_RECORD); }
  std::vector<std::string> warnings() const { return progress.at(LUtils::MSG_WARNING); }
  // A file of the test's own folder holding text; its path.
  static std::string writeFile(const char *name, const char *text) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "light_ies_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // color · attenuation straight down at distance 1, smooth (bilinear) or
  // curved.
  float below(bool smooth) {
    LightContext rc(&renderer.sequence);
    rc.lightEvaluation = smooth ? 1 : 0;
    return attenuated(rc).r;
  }
  RecordingProgress progress;
};

TEST_F(LightIESTest, LibraryTypeAndParameters) {
  expectLibrary("LightIES", "IES photometric light plugin for Lumo", 2007040501u);
  // No units, intensity, shadowRadius or areaSpeculars: the file and its
  // opening stand for them.
  std::vector<ParamRow> rows = commonLightRows();
  rows.insert(
      rows.end(),
      {{"shadowSubdivs", paramtype_int, "8", nullptr},
       {"ies_file", paramtype_string, "\"\"", "IES file with luminaire description"},
       {"filter_color", paramtype_color, "(1, 1, 1)", nullptr},
       {"soft_shadows", paramtype_bool, "0", "true to use the shape of the light as described in the IES profile"},
       {"area_speculars", paramtype_bool, "1",
        "true to cause specular highlights produced by the light to match the light shape; false to always "
        "produce speculars as a point light"},
       {"power", paramtype_float, "0",
        "Limuous power (in lm); if zero, the default lumious power from the IES profile is used."}});
  expectParamRows(paramDesc(), rows);
}

// The nadir entry × multiplier × ballast / 3.1415927 at distance 1, in both
// modes, for the three values worked out from the files by hand.
TEST_F(LightIESTest, RealFilesStraightDown) {
  struct Row {
    const char *file;
    float candela;
  };
  for (const Row &r : {Row{"luminaire-3.ies", 4895.584f * 1.0043784f}, Row{"luminaire-8.ies", 22.0f * 0.809f},
                       Row{"flood-2.ies", 12688.4f}}) {
    SCOPED_TRACE(r.file);
    unload();
    SetUp();
    placeAt(1.0f);
    setFile(iesData(r.file));
    set(new DefRealParam("power", 2000.0)); // absolute photometry (−1 lm): no effect
    start();
    EXPECT_TRUE(errors().empty());
    EXPECT_NEAR(below(true), r.candela / 3.1415927f, 2e-6f * r.candela);
    EXPECT_NEAR(below(false), r.candela / 3.1415927f, 2e-6f * r.candela);
  }
}

TEST_F(LightIESTest, EveryRealFileLoads) {
  for (const auto &entry : std::filesystem::directory_iterator(LumoTest::inBuild(LUMO_IES_DATA_DIR))) {
    if (entry.path().extension() != ".ies") continue;
    SCOPED_TRACE(entry.path().string());
    unload();
    SetUp();
    placeAt(1.0f);
    setFile(entry.path().string());
    start();
    EXPECT_TRUE(errors().empty());
    EXPECT_GT(below(false), 0.0f);
  }
}

// Written for the test: 1000 lm, a flat 100 cd everywhere.
std::string flatProfile() {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "light_ies_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "flat.ies").string();
  std::ofstream(path, std::ios::binary) << "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 50\n0 180\n0\n"
                                           "100 100\n";
  return path;
}

TEST_F(LightIESTest, ScalingTable) {
  struct Row {
    const char *what;
    Color color, filter;
    float power;
    bool units; // photometric scale 0.001, meters scale 0.5
    Color want; // × 100 / π
  };
  const Row rows[] = {
      {"plain", Color(1.0f), Color(1.0f), 0.0f, false, Color(1.0f)},
      {"colour normalised by its average", Color(2.0f), Color(1.0f), 0.0f, false, Color(1.0f)},
      {"tinted colour", Color(1.0f, 2.0f, 3.0f), Color(1.0f), 0.0f, false, Color(0.5f, 1.0f, 1.5f)},
      {"power 2000 of 1000 lm", Color(1.0f), Color(1.0f), 2000.0f, false, Color(2.0f)},
      {"filter colour", Color(1.0f), Color(0.5f, 1.0f, 2.0f), 0.0f, false, Color(0.5f, 1.0f, 2.0f)},
      {"units: 0.001 / 0.5²", Color(1.0f), Color(1.0f), 0.0f, true, Color(0.004f)},
      {"black colour: a black light", Color(0.0f), Color(1.0f), 0.0f, false, Color(0.0f)},
  };
  const std::string path = flatProfile();
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    unload();
    SetUp();
    placeAt(1.0f);
    setFile(path);
    set(new DefColorParam("color", r.color));
    set(new DefColorParam("filter_color", r.filter));
    set(new DefRealParam("power", r.power));
    set(new DefRealParam("cutoffThreshold", 0.0));
    if (r.units) renderer.addUnits(0.5, 0.001);
    start();
    LightContext rc(&renderer.sequence);
    const Color c = attenuated(rc);
    const float k = 100.0f / 3.1415927f;
    EXPECT_NEAR(c.r, r.want.r * k, 1e-4f * k);
    EXPECT_NEAR(c.g, r.want.g * k, 1e-4f * k);
    EXPECT_NEAR(c.b, r.want.b * k, 1e-4f * k);
  }
}

// Each failure gives one error record with its exact text, the path passed
// as an argument (never as a format), and leaves an isotropic light of
// intensity 1: 1 / d².
TEST_F(LightIESTest, FilesThatCannotBeReadLeaveAnIsotropicLight) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "light_ies_test";
  std::filesystem::create_directories(dir);
  const std::string notIes = (dir / "notes.txt").string();
  std::ofstream(notIes) << "no photometry here\n";
  const std::string cut = (dir / "cut.ies").string();
  std::ofstream(cut) << "TILT=NONE\n1 1000 1 2 1 1 2 0\n";
  struct Row {
    std::string path, text;
  };
  const std::string strange = (dir / "%s%n%x.ies").string();
  const Row rows[] = {
      {"", "No IES profile specified"},
      {strange, "Cannot open IES profile \"" + strange + "\""},
      {notIes, "File \"" + notIes + "\" does not contain photometric data"},
      {cut, "Error in IES profile format \"" + cut + "\""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    unload();
    SetUp();
    placeAt(2.0f);
    setFile(r.path);
    start();
    // A name that is not found also gets the asset lookup's warning.
    EXPECT_EQ(errors(), std::vector<std::string>{r.text});
    for (bool smooth : {true, false}) EXPECT_NEAR(below(smooth), 0.25f, 1e-6f);
  }
}

// A file that ends inside its tables loads: what it lacks counts as 0, and
// the warning names what is missing. Here the last of two vertical values
// (the one of the angle 90) is gone.
TEST_F(LightIESTest, AFileThatEndsEarlyLoadsWithAWarning) {
  const std::string path = writeFile("short.ies", "TILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 50\n0 90\n0\n400\n");
  placeAt(2.0f);
  setFile(path);
  start();
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(warnings(), std::vector<std::string>{"IES profile \"" + path +
                                                 "\" ends early: 0 of 2 vertical angles, 0 of 1 horizontal angles and "
                                                 "1 of 2 candela values are missing and count as 0\n"});
  // Straight down reads the 400 cd of the angle 0 (placed at distance 2).
  EXPECT_GT(below(false), 0.0f);
}

// The curved mode where the core does not ask for smooth lights.
TEST_F(LightIESTest, SmoothLightsReadBilinear) {
  const std::string path =
      writeFile("steep.ies", "TILT=NONE\n1 -1 1 5 1 1 2 0 0 0\n1 1 50\n0 10 20 30 40\n0\n10 20 40 80 160\n");
  placeAt(1.0f);
  setFile(path);
  start();
  // The point at 15° from the axis, at distance 1 from the light.
  const float a = 15.0f * 3.14159265f / 180.0f;
  auto at = [&](int evaluation, int flags) {
    LightContext rc(&renderer.sequence);
    rc.hitPoint = Vector(std::sin(a), 0.0f, 1.0f - std::cos(a));
    rc.lightEvaluation = evaluation;
    rc.rayFlags = flags;
    return attenuated(rc).r * 3.1415927f;
  };
  EXPECT_NEAR(at(1, 0), 30.0f, 1e-3f);
  EXPECT_NEAR(at(0, LumoContext::flagSmoothLights), 30.0f, 1e-3f);
  const float curved = at(0, 0);
  EXPECT_GT(curved, 20.0f);
  EXPECT_LT(curved, 29.5f);
}

TEST_F(LightIESTest, SoftShadowsStartOnTheOpening) {
  struct Row {
    const char *file;
    float w, l; // the rectangle in meters
  };
  for (const Row &r :
       {Row{"luminaire-3.ies", 0.21f, 0.16f}, Row{"luminaire-5.ies", 0.208333f * 0.3048f, 2.015625f * 0.3048f}}) {
    SCOPED_TRACE(r.file);
    unload();
    SetUp();
    placeAt(3.0f);
    setFile(iesData(r.file));
    set(new DefIntParam("soft_shadows", 1));
    set(new DefIntParam("shadowSubdivs", 4));
    renderer.dmc.second = 0.95f; // the second sample value: across the length
    start();
    LightContext rc(&renderer.sequence);
    RecordingBRDF brdf;
    illuminate(rc, brdf);
    const ShadowChild *child = rc.lastChild();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->traces.size(), 16u);
    float wx = 0.0f, wy = 0.0f;
    for (const TraceRecord &t : child->traces) {
      const Vector q = t.ray.origin + t.ray.direction - Vector(0.0f, 0.0f, 3.0f);
      EXPECT_NEAR(q.z, 0.0f, 1e-6f);
      EXPECT_LE(std::fabs(q.x), r.w * 0.5f + 1e-6f);
      EXPECT_LE(std::fabs(q.y), r.l * 0.5f + 1e-6f);
      wx = std::fmax(wx, std::fabs(q.x));
      wy = std::fmax(wy, std::fabs(q.y));
    }
    EXPECT_GT(wx, r.w * 0.3f);
    EXPECT_NEAR(wy, 0.45f * r.l, 1e-5f);
  }
  // A point light's file (W and L negative, H 0): no opening.
  unload();
  SetUp();
  placeAt(3.0f);
  setFile(iesData("luminaire-2.ies"));
  set(new DefIntParam("soft_shadows", 1));
  start();
  LightContext rc(&renderer.sequence);
  RecordingBRDF brdf;
  illuminate(rc, brdf);
  for (const TraceRecord &t : rc.lastChild()->traces)
    EXPECT_EQ(t.ray.origin + t.ray.direction, Vector(0.0f, 0.0f, 3.0f));
}

TEST_F(LightIESTest, PhotonsCarryTheProfile) {
  setFile(flatProfile());
  set(new DefColorParam("color", Color(1.0f, 2.0f, 3.0f)));
  start();
  LightContext rc(&renderer.sequence);
  rc.rayFlags = LumoContext::flagEmissionDensities;
  rc.values = {0.25f, 0.0f};
  light->emitPhoton(rc, 0.5f);
  EXPECT_NEAR(rc.rawDirection.z, 0.5f, 1e-6f);
  const float i = 100.0f / 3.1415927f;
  EXPECT_NEAR(rc.photonPower.r, 0.5f * i * 2.0f * 0.5f, 1e-4f);
  EXPECT_NEAR(rc.photonPower.b, 1.5f * i * 2.0f * 0.5f, 1e-4f);
  float area = 0.0f, dir = 0.0f;
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 1e18f);
  EXPECT_EQ(dir, 1e18f);
  // At the light itself: finite.
  LightContext at(&renderer.sequence);
  at.hitPoint = Vector(0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(finite(attenuated(at)));
}

// Over the lit plane with the front end's photometric scale 0.001: the pixel
// below the light, 2 above the plane, is the nadir candela / (π · 4) × 0.001
// for every real file.
TEST(IESRender, PixelBelowTheLight) {
  for (const auto &entry : std::filesystem::directory_iterator(LumoTest::inBuild(LUMO_IES_DATA_DIR))) {
    if (entry.path().extension() != ".ies") continue;
    SCOPED_TRACE(entry.path().string());
    LumoTextures::IESProfile profile;
    ASSERT_FALSE(profile.load(entry.path().c_str()).error());
    const float want = profile.intensity(Vector(0.0f, 0.0f, -1.0f), LumoTextures::IESProfile::nearest) / 4.0f * 0.001f;
    meshrender::LitPlaneScene scene("LightIES");
    scene.setLight(new DefStringParam("ies_file", entry.path().c_str()));
    const std::vector<float> row = scene.render();
    ASSERT_EQ(row.size(), size_t(meshrender::LitPlaneScene::width));
    EXPECT_NEAR(row[meshrender::LitPlaneScene::width / 2], want, 0.005f * want);
  }
  // luminaire-3.ies by hand: 4895.584 cd × 1.0043784.
  meshrender::LitPlaneScene scene("LightIES");
  scene.setLight(new DefStringParam("ies_file", iesData("luminaire-3.ies").c_str()));
  const float want = 4895.584f * 1.0043784f / (3.1415927f * 4.0f) * 0.001f;
  EXPECT_NEAR(scene.render()[meshrender::LitPlaneScene::width / 2], want, 0.005f * want);
}

} // namespace
