// lumo_CameraPhysical loaded by the plug-in manager: its descriptor and
// parameters, and the camera it installs while `on` and takes back at render
// end only while it is still the sequence's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/render_interfaces.h"
#include "lumo/sdk.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/param_rows.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

constexpr uint64_t kCameraPhysicalId = 2007012401;

// Loads the library and creates one camera plug-in for each test, along with a fake renderer whose
// frame is 40 by 30 pixels. Tests that need other values call set before setupSequenceData.
class CameraPhysicalTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib =
        manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_CameraPhysical.so").c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
    plugin = manager->newPlugin("CameraPhysical", &host, 0);
    ASSERT_NE(plugin, nullptr);
    // These sizes put the image centre at (20, 15), the point the screen ray test aims through.
    r.fd.img_width = 40;
    r.fd.img_height = 30;
    r.fd.devAspect = 1.0f;
  }
  void TearDown() override {
    // The plug-in must be deleted while its library is still loaded, and the manager goes last
    // because it carries out both steps.
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginInterface *lumo() { return static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN)); }
  RenderSettingsInterface *settings() {
    return static_cast<RenderSettingsInterface *>(plugin->newInterface(EXT_RENDER_SETTINGS));
  }
  void set(LumoPluginParameter *param) {
    // Ownership is taken before the assertion, so the parameter is freed even if the plug-in
    // refuses it. It lives until the fixture is destroyed, after TearDown has deleted the plug-in,
    // so a pointer the plug-in keeps stays valid. A failed assertion leaves only this helper, not
    // the calling test.
    owned.emplace_back(param);
    ASSERT_EQ(lumo()->setParameter(param), 1) << param->getName();
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  Plugin *plugin = nullptr;
  LumoTest::FakeRenderer r;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(CameraPhysicalTest, DescriptorAndParameters) {
  EXPECT_STREQ(lib->getName(), "CameraPhysical");
  EXPECT_STREQ(lib->getDescription(), "Lumo physical camera");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  PluginDesc *d = manager->findPluginDescByName("CameraPhysical");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getPluginID(), kCameraPhysicalId);
  EXPECT_TRUE(d->supportsInterface(EXT_RENDER_SETTINGS));
  EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
  EXPECT_FALSE(d->supportsInterface(EXT_RENDER_VIEW));
  using param_rows::Row;
  const int B = paramtype_bool, I = paramtype_int, F = paramtype_float;
  // Each row gives name, type and default, with a null where the parameter has no description.
  // Booleans have their defaults written as 0 or 1. The film width of 36 and focal length of 40
  // are also what the field of view in the next test is computed from.
  param_rows::expectRows(
      host, kCameraPhysicalId,
      {
          Row{"on", B, -1, {1}, nullptr, "Whether the camera is turned on or not", nullptr},
          Row{"type", I, -1, {0}, nullptr, "0-still camera; 1-movie camera; 2- video camera", nullptr},
          Row{"film_width", F, -1, {36}, nullptr, "film gate in mm", nullptr},
          Row{"focal_length", F, -1, {40}, nullptr, "focal length in mm", nullptr},
          Row{"zoom_factor", F, -1, {1}, nullptr, "zoom factor", nullptr},
          Row{"distortion", F, -1, {0}, nullptr, "distortion", nullptr},
          Row{"f_number", F, -1, {8}, nullptr, "f-stop", nullptr},
          Row{"lens_shift", F, -1, {0}, nullptr, "lens shift", nullptr},
          Row{"shutter_speed", F, -1, {300}, nullptr, "the shutter speed", nullptr},
          Row{"shutter_angle", F, -1, {180}, nullptr, "shutter angle in degrees", nullptr},
          Row{"shutter_offset", F, -1, {0}, nullptr, "shutter offset in degrees", nullptr},
          Row{"latency", F, -1, {0}, nullptr, nullptr, nullptr},
          Row{"ISO", F, -1, {200}, nullptr, nullptr, nullptr},
          Row{"specify_focus", B, -1, {0}, nullptr, nullptr, nullptr},
          Row{"focus_distance", F, -1, {200}, nullptr, "focus distance in mm", nullptr},
          Row{"targeted", B, -1, {1}, nullptr, "1-specify a target distance; 0-target distance not specified", nullptr},
          Row{"target_distance", F, -1, {200}, nullptr, "target distance", nullptr},
          Row{"dof_display_threshold", F, -1, {0.001f}, nullptr, "display threshold for depth-of-field", nullptr},
          Row{"exposure",
              B,
              -1,
              {1},
              nullptr,
              "1- exposure color correction; 0-disable exposure color correction",
              nullptr},
          Row{"white_balance", paramtype_color, -1, {1, 1, 1}, nullptr, nullptr, nullptr},
          Row{"vignetting", B, -1, {1}, nullptr, "1 to enable vignetting effect - 0 to disable", nullptr},
          Row{"blades_enable", B, -1, {0}, nullptr, "1- enable Bokeh effects; 0- disable Bokeh effects", nullptr},
          Row{"blades_num", I, -1, {5}, nullptr, "number of blades - 0 means its disabled", nullptr},
          Row{"blades_rotation", F, -1, {0}, nullptr, "blade rotation in radians", nullptr},
          Row{"center_bias", F, -1, {0}, nullptr, "center bias", nullptr},
          Row{"anisotropy", F, -1, {0}, nullptr, "Bokeh anisotropy", nullptr},
          Row{"use_dof", B, -1, {0}, nullptr, nullptr, nullptr},
          Row{"use_moblur", B, -1, {0}, nullptr, nullptr, nullptr},
          Row{"subdivs", I, -1, {6}, nullptr, nullptr, nullptr},
      });
}

TEST_F(CameraPhysicalTest, OnInstallsTheCameraAndRenderEndTakesItBack) {
  settings()->setupSequenceData(&r.sd);
  // Read only after setupSequenceData, the call that puts the camera there.
  LumoCamera *camera = r.sd.camera;
  ASSERT_NE(camera, nullptr);
  // The calls follow the course of a render: the plug-in begins before its camera, the frame data
  // is filled, and both get frameBegin before a ray is asked for.
  lumo()->renderBegin(&r);
  camera->renderBegin(&r);
  settings()->setupFrameData(&r.fd);
  // Half the film width over the focal length is the tangent of half the angle: 18 / 40 = 0.45, so
  // the field of view is about 0.846 radians.
  EXPECT_NEAR(r.fd.fov, 2.0 * std::atan(18.0 / 40.0), 1e-4);
  lumo()->frameBegin(&r);
  camera->frameBegin(&r);
  CameraRay ray;
  double mn, mx;
  Color colour(1.0f);
  // The image centre with the middle lens sample must give a ray straight along the view axis,
  // which is -z in camera space. The two range values are outputs and are not checked.
  EXPECT_EQ(camera->getScreenRay(20.0, 15.0, 0.0, 0.5f, 0.5f, ray, mn, mx, nullptr, colour), 1);
  EXPECT_NEAR(ray.direction.z, -1.0f, 1e-3f);
  EXPECT_EQ(camera->canMapToScreen(), 1);
  // The sequence still points at the plug-in's own camera here, so render end clears it.
  lumo()->renderEnd(&r);
  EXPECT_EQ(r.sd.camera, nullptr);

  // Another camera installed since stays.
  settings()->setupSequenceData(&r.sd);
  struct Other : LumoCamera {
    int getScreenRay(double, double, double, float, float, CameraRay &, double &, double &, Vector *,
                     Color &) override {
      return 0;
    }
    int getScreenRays(CameraRayPacket &, const double *, const double *, const float *, const float *, int) override {
      return 0;
    }
  } other;
  // The plug-in has just installed its camera again, so it does have something to take back. It
  // has to compare the pointer in the sequence with its own rather than clear whatever is there.
  r.sd.camera = &other;
  lumo()->renderEnd(&r);
  EXPECT_EQ(r.sd.camera, &other);
}

TEST_F(CameraPhysicalTest, OffLeavesTheSequenceAlone) {
  set(new DefIntParam("on", 0));
  // Differs from the 0.846 the default film and lens would give, so an unchanged value shows that
  // a disabled camera writes nothing into the frame data either.
  r.fd.fov = 0.5f;
  settings()->setupSequenceData(&r.sd);
  EXPECT_EQ(r.sd.camera, nullptr);
  settings()->setupFrameData(&r.fd);
  EXPECT_EQ(r.fd.fov, 0.5f);
}

// focus_distance is a scene distance as it is: with units of centimetres it
// is not divided like the film and the lens.
TEST_F(CameraPhysicalTest, FocusDistanceIsTakenAsItIs) {
  // The front end's own sequence data is used because it carries the units information the camera
  // reads the scale from. A metersScale of 0.01 makes one scene unit a centimetre, so 80 read as
  // millimetres would put the focus at 8 units instead of 80.
  TmkLumoCore::SequenceData front(nullptr);
  static_cast<SequenceDataUnitsInfo &>(front).metersScale = 0.01;
  set(new DefIntParam("specify_focus", 1));
  set(new DefRealParam("focus_distance", 80.0));
  settings()->setupSequenceData(&front);
  LumoCamera *camera = front.camera;
  ASSERT_NE(camera, nullptr);
  // Hands the camera this sequence data instead of the one inside the fake renderer. Both pointers
  // start unset and must be filled before renderBegin, and neither object is owned.
  struct FrontRenderer : LumoRenderer {
    LumoSequenceData *getSequenceData() override { return sd; }
    LumoFrameData *getFrameData() override { return fd; }
    LumoSequenceData *sd;
    LumoFrameData *fd;
  } fr;
  fr.sd = &front;
  fr.fd = &r.fd;
  camera->renderBegin(&fr);
  camera->frameBegin(&fr);
  // Rays of one pixel meet at z = -80.
  Vector hits[2];
  // Only the lens sample changes between the two rays while the pixel stays at (5, 5). A lens
  // brings all rays of one pixel together at the focus distance.
  const float lens[2][2] = {{0.1f, 0.2f}, {0.9f, 0.7f}};
  for (int i = 0; i < 2; ++i) {
    CameraRay ray;
    double mn, mx;
    Color colour(1.0f);
    ASSERT_EQ(camera->getScreenRay(5.0, 5.0, 0.0, lens[i][0], lens[i][1], ray, mn, mx, nullptr, colour), 1);
    // Follows the ray to the plane z = -80. Dividing by direction.z makes the result independent
    // of the direction's length: from z = 0 with direction.z = -1 the factor is 80.
    hits[i] = ray.origin + ray.direction * ((-80.0f - ray.origin.z) / ray.direction.z);
  }
  // Both points have z = -80 by construction, so the agreement in x and y is what shows the focus.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(hits[0][k], hits[1][k], 1e-3f);
  // No renderEnd is called in this test, so the camera is taken out by hand before front goes out
  // of scope.
  front.camera = nullptr;
}

} // namespace
