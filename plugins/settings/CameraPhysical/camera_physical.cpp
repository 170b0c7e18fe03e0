// lumo_CameraPhysical: the settings type that, while `on`, makes the
// physical camera the sequence's camera.
#include "lumo/frame_data.h"
#include "lumo/param_limits.h"
#include "lumo/parameter_list.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/CameraPhysical/physical_camera.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

// The parameters are one record that the camera reads as it is; caching
// rewrites it only on the sequence thread.
class CameraPhysical : public LumoRenderSettings {
public:
  // The description is only passed on to the base. The members below start from their own
  // initialisers, and the values record holds nothing usable until the parameter list has been
  // cached.
  explicit CameraPhysical(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<CameraPhysical> t) {
    using P = CameraPhysicalParams;
    // The list is narrowed to the nested record, so each add below binds a field of
    // CameraPhysicalParams rather than of the plug-in. Keep the adds in the order of that struct,
    // whose layout is checked by static_asserts.
    LumoSDK::Params<P> p = t.in(&CameraPhysical::values);
    p.add("on", &P::on, true, "Whether the camera is turned on or not");
    p.add("type", &P::type, 0, "0-still camera; 1-movie camera; 2- video camera");
    p.add("film_width", &P::film_width, 36.0f, "film gate in mm");
    p.add("focal_length", &P::focal_length, 40.0f, "focal length in mm");
    p.add("zoom_factor", &P::zoom_factor, 1.0f, "zoom factor");
    p.add("distortion", &P::distortion, 0.0f, "distortion");
    p.add("f_number", &P::f_number, 8.0f, "f-stop");
    p.add("lens_shift", &P::lens_shift, 0.0f, "lens shift");
    // Read for still cameras only, as the reciprocal of the exposure time: 300 at 30 frames per
    // second opens the shutter for 30 / 300 = 0.1 frame.
    p.add("shutter_speed", &P::shutter_speed, 300.0f, "the shutter speed");
    p.add("shutter_angle", &P::shutter_angle, 180.0f, "shutter angle in degrees");
    p.add("shutter_offset", &P::shutter_offset, 0.0f, "shutter offset in degrees");
    // Read for video cameras only, in seconds: 0.1 at 30 frames per second gives 0.1 * 30 + 1 = 4
    // frames.
    p.add("latency", &P::latency, 0.0f);
    p.add("ISO", &P::ISO, 200.0f);
    // Chooses which distance is focused on: focus_distance when on, target_distance when off.
    p.add("specify_focus", &P::specify_focus, false);
    p.add("focus_distance", &P::focus_distance, 200.0f, "focus distance in mm");
    p.add("targeted", &P::targeted, true, "1-specify a target distance; 0-target distance not specified");
    p.add("target_distance", &P::target_distance, 200.0f, "target distance");
    p.add("dof_display_threshold", &P::dof_display_threshold, 0.001f, "display threshold for depth-of-field");
    p.add("exposure", &P::exposure, true, "1- exposure color correction; 0-disable exposure color correction");
    p.add("white_balance", &P::white_balance, Color(1.0f, 1.0f, 1.0f));
    p.add("vignetting", &P::vignetting, true, "1 to enable vignetting effect - 0 to disable");
    p.add("blades_enable", &P::blades_enable, false, "1- enable Bokeh effects; 0- disable Bokeh effects");
    p.add("blades_num", &P::blades_num, 5, "number of blades - 0 means its disabled");
    p.add("blades_rotation", &P::blades_rotation, 0.0f, "blade rotation in radians");
    p.add("center_bias", &P::center_bias, 0.0f, "center bias");
    p.add("anisotropy", &P::anisotropy, 0.0f, "Bokeh anisotropy");
    p.add("use_dof", &P::use_dof, false);
    p.add("use_moblur", &P::use_moblur, false);
    p.add("subdivs", &P::subdivs, 6).clamp(0, LUtils::kMaxSubdivs);
  }

  void setupSequenceData(LumoSequenceData *sdata) override {
    // Caching comes first because the test of `on` below reads the record it fills.
    if (paramList) paramList->cacheParams(0.0);
    if (!values.on) return;
    // The camera keeps this address and makes no copy, so values cached later for a frame reach it
    // without another call.
    camera.setParams(&values);
    if (sdata) sdata->camera = &camera;
  }
  void setupFrameData(LumoFrameData *fdata) override {
    // The parameters are cached at the frame's own time before the field of view is worked out
    // from them.
    if (paramList && fdata) paramList->cacheParams(fdata->t);
    if (values.on && fdata) fdata->fov = camera.computeFov(renderer ? renderer->getSequenceData() : nullptr);
  }
  // Kept for setupFrameData, which needs the sequence's units and frame rate. While it is null,
  // the field of view is computed in millimetres at 30 frames per second.
  void renderBegin(LumoRenderer *r) override { renderer = r; }
  // Leaves a camera another plug-in installed since.
  void renderEnd(LumoRenderer *r) override {
    LumoSequenceData *sd = r ? r->getSequenceData() : nullptr;
    if (values.on && sd && sd->camera == &camera) sd->camera = nullptr;
  }

private:
  // Lent to the sequence data by plain pointer, so this object must stay alive until renderEnd has
  // taken the pointer back.
  PhysicalCamera camera;
  CameraPhysicalParams values;
  LumoRenderer *renderer = nullptr;
};

struct CameraPhysicalDesc : LumoSDK::TypeDesc<CameraPhysical> {
  CameraPhysicalDesc() : TypeDesc("CameraPhysical", 2007012401, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils

using namespace LUtils;

LUMO_PLUGIN_LIBRARY("CameraPhysical", "Lumo physical camera", CameraPhysicalDesc);
