// The camera and depth-of-field settings.
#include "plugins/settings/Settings/settings_camera.h"
#include "lumo/param_limits.h"

#include "lumo/frame_data.h"
#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"

namespace LUtils {

// Copies camera type, lens shape and depth of field from two settings nodes into the render's
// records. Values that hold for the whole sequence go into the sequence parameters, the others
// into the frame data. SettingsCamera has two ways in, the render hooks and the projection
// interface, which share writeFrame. The frame hooks do no caching of their own, so they rely on
// the sequence set-up having cached the parameters at time 0.
void SettingsCamera::params(LumoSDK::Params<SettingsCamera> p) {
  using C = SettingsCamera;
  p.add("type", &C::type, 0,
        "Camera type: 0 - default, 1 - spherical, 2 - cylindrical point, 3 - cylindrical ortho, 4 - box, 5 - "
        "fish-eye, 6 - warped spherical, 7 - orthogonal, 8 - pinhole");
  p.add("height", &C::height, 400.0f, "Height of the cylindrical (ortho) camera");
  p.add("dist", &C::dist, 2.0f, "Applies only to fish-eye camera. Controls distance to the sphere center");
  p.add("fov", &C::fov, 0.7853982f, "Field of view");
  p.add("auto_fit", &C::auto_fit, true, "The auto-fit option of the fish-eye camera");
  p.add("curve", &C::curve, 1.0f, "Controls the way the rendered images is warped. Applies only to fish-eye camera");
  p.add("dont_affect_settings", &C::dont_affect_settings, false,
        "This is here so we can suppress a SettingsCamera node from affecting the main LumoRenderer sequence and "
        "frame data.");
}

PluginInterface *SettingsCamera::newInterface(uint64_t id) {
  // The object itself is the projection interface, so the id is answered with a cast; other ids go
  // on to the base class.
  if (id == EXT_LUMO_SETUP_FOR_PROJECTION) return static_cast<LumoSetupForProjectionInterface *>(this);
  return LumoRenderSettings::newInterface(id);
}

void SettingsCamera::setupSequenceData(LumoSequenceData *sdata) {
  // Has to precede the test below, since dont_affect_settings is among the cached parameters.
  if (paramList) paramList->cacheParams(0.0);
  if (!dont_affect_settings && sdata) sdata->params.camera_type = type;
}

void SettingsCamera::setupFrameData(LumoFrameData *fdata) {
  if (!dont_affect_settings) writeFrame(fdata);
}

void SettingsCamera::setupSequence(LumoSequenceData *record) {
  if (paramList) paramList->cacheParams(0.0);
  if (record) record->params.camera_type = type;
}

void SettingsCamera::setupFrame(LumoFrameData *record) { writeFrame(record); }

// RenderView writes fov into frame data too; if both fill the same record, the later call wins.
void SettingsCamera::writeFrame(LumoFrameData *fdata) {
  if (!fdata) return;
  fdata->height = height;
  fdata->auto_fit = auto_fit;
  fdata->dist = dist;
  fdata->curve = curve;
  fdata->fov = fov;
}

void SettingsCameraDof::params(LumoSDK::Params<SettingsCameraDof> p) {
  using D = SettingsCameraDof;
  p.add("on", &D::on, false);
  p.add("aperture", &D::aperture, 5.0f);
  p.add("center_bias", &D::center_bias, 0.0f);
  p.add("focal_dist", &D::focal_dist, 200.0f);
  p.add("sides_on", &D::sides_on, false);
  p.add("sides_num", &D::sides_num, 5);
  p.add("rotation", &D::rotation, 0.0f);
  p.add("anisotropy", &D::anisotropy, 0.0f);
  p.add("subdivs", &D::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
}

void SettingsCameraDof::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  LumoParams::Dof &dof = sdata->params.dof;
  // Any nonzero switch is stored as exactly 1.
  dof.on = on ? 1 : 0;
  dof.subdivs = subdivs;
  dof.center_bias = center_bias;
  dof.sides_on = sides_on ? 1 : 0;
  dof.sides_num = sides_num;
  dof.anisotropy = anisotropy;
}

// These three fields are also written by RenderView::fillFrameData, so here too the order of the
// calls decides. They are copied even when the effect is switched off.
void SettingsCameraDof::setupFrameData(LumoFrameData *fdata) {
  if (!fdata) return;
  fdata->focal_dist = focal_dist;
  fdata->aperture = aperture;
  fdata->dof_rotation = rotation;
}

} // namespace LUtils
