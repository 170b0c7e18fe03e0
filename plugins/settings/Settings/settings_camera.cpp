// The camera and depth-of-field settings.
#include "plugins/settings/Settings/settings_camera.h"

#include "lumo/frame_data.h"
#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"

namespace LUtils {

SettingsCameraParams::SettingsCameraParams() {
  addParamInt("type", 0, -1,
              "Camera type: 0 - default, 1 - spherical, 2 - cylindrical point, 3 - cylindrical ortho, 4 - box, "
              "5 - fish-eye, 6 - warped spherical, 7 - orthogonal, 8 - pinhole");
  addParamFloat("height", 400.0f, -1, "Height of the cylindrical (ortho) camera");
  addParamFloat("dist", 2.0f, -1, "Applies only to fish-eye camera. Controls distance to the sphere center");
  addParamFloat("fov", 0.7853982f, -1, "Field of view");
  addParamBool("auto_fit", 1, -1, "The auto-fit option of the fish-eye camera");
  addParamFloat("curve", 1.0f, -1,
                "Controls the way the rendered images is warped. Applies only to fish-eye camera");
  addParamBool("dont_affect_settings", 0, -1,
               "This is here so we can suppress a SettingsCamera node from affecting the main LumoRenderer "
               "sequence and frame data.");
}

SettingsCamera::SettingsCamera(LumoPluginDesc *desc) : LumoRenderSettings(desc) {
  if (!paramList) return;
  paramList->setParamCache("type", &type);
  paramList->setParamCache("height", &height);
  paramList->setParamCache("dist", &dist);
  paramList->setParamCache("fov", &fov);
  paramList->setParamCache("auto_fit", &auto_fit);
  paramList->setParamCache("curve", &curve);
  paramList->setParamCache("dont_affect_settings", &dont_affect_settings);
}

PluginInterface *SettingsCamera::newInterface(uint64_t id) {
  if (id == EXT_LUMO_SETUP_FOR_PROJECTION) return static_cast<LumoSetupForProjectionInterface *>(this);
  return LumoRenderSettings::newInterface(id);
}

void SettingsCamera::setupSequenceData(LumoSequenceData *sdata) {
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

void SettingsCamera::writeFrame(LumoFrameData *fdata) {
  if (!fdata) return;
  fdata->height = height;
  fdata->auto_fit = auto_fit;
  fdata->dist = dist;
  fdata->curve = curve;
  if (hasParam("fov")) fdata->fov = fov;
}

SettingsCameraDofParams::SettingsCameraDofParams() {
  addParamBool("on", 0);
  addParamFloat("aperture", 5.0f);
  addParamFloat("center_bias", 0.0f);
  addParamFloat("focal_dist", 200.0f);
  addParamBool("sides_on", 0);
  addParamInt("sides_num", 5);
  addParamFloat("rotation", 0.0f);
  addParamFloat("anisotropy", 0.0f);
  addParamInt("subdivs", 8);
}

SettingsCameraDof::SettingsCameraDof(LumoPluginDesc *desc) : LumoRenderSettings(desc) {
  if (!paramList) return;
  paramList->setParamCache("on", &on);
  paramList->setParamCache("aperture", &aperture);
  paramList->setParamCache("center_bias", &center_bias);
  paramList->setParamCache("focal_dist", &focal_dist);
  paramList->setParamCache("sides_on", &sides_on);
  paramList->setParamCache("sides_num", &sides_num);
  paramList->setParamCache("rotation", &rotation);
  paramList->setParamCache("anisotropy", &anisotropy);
  paramList->setParamCache("subdivs", &subdivs);
}

void SettingsCameraDof::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  LumoParams::Dof &dof = sdata->params.dof;
  dof.on = on ? 1 : 0;
  dof.subdivs = subdivs;
  dof.center_bias = center_bias;
  dof.sides_on = sides_on ? 1 : 0;
  dof.sides_num = sides_num;
  dof.anisotropy = anisotropy;
}

void SettingsCameraDof::setupFrameData(LumoFrameData *fdata) {
  if (!fdata) return;
  fdata->focal_dist = focal_dist;
  fdata->aperture = aperture;
  fdata->dof_rotation = rotation;
}

} // namespace LUtils
