// TormakFrameData: the frame and camera data of the render settings (time
// and frame range, the two camera transforms, projection and clipping, the
// background colours, output region and bitmap size, field rendering and
// the colour-mapping multipliers), with its "FrameData" asset.
#pragma once

#include <string>

#include "lumo/frame_data.h"
#include "scenemodel/settings/settings_field_kinds.h"
#include "scenemodel/settings/structure_record.h"

namespace TmkLumoCore {

// Record 0.1: every field of the core's frame data in its order, 340 bytes
// with the version word; the plug-in base object is neither stored nor
// written. The asset carries the fields named in the table; the depth of
// field, camera height and distance, output region and colour-mapping
// fields go to the settings document's own plug-ins instead (InSettings).
class TormakFrameData : public StructureRecord<TormakFrameData, LUtils::LumoFrameData, 1> {
public:
  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "FrameData"; }

  // Record 0.1 in order; the asset in the same order. Its flags are
  // integers in this asset (clippingPlanes, infiniteProj,
  // orthoAdjustToScene) and bools in the settings document (auto_fit).
  template <class V> void fields(V &v) {
    using S = SettingsAsset;
    v(SettingsField::Double, t, "t");
    v(SettingsField::Double, frameStart, "frameStart");
    v(SettingsField::Double, frameEnd, "frameEnd");
    v(SettingsField::Int, currentFrame, "currentFrame");
    v(SettingsField::Transform, worldToCam, "worldToCam");
    v(SettingsField::Transform, camToWorld, "camToWorld");
    v(SettingsField::Float, fov, "fov");
    v(SettingsField::Float, nearRange, "nearRange");
    v(SettingsField::Float, farRange, "farRange");
    v(SettingsField::Float, focal_dist, InSettings(S::CameraDof, 5, "focal_dist"));
    v(SettingsField::Float, aperture, InSettings(S::CameraDof, 3, "aperture"));
    v(SettingsField::Float, dof_rotation, InSettings(S::CameraDof, 8, "rotation"));
    v(SettingsField::Int, clippingPlanes, "clippingPlanes");
    v(SettingsField::Float, clipNear, "clipNear");
    v(SettingsField::Float, clipFar, "clipFar");
    v(SettingsField::Int, projType, "projType");
    v(SettingsField::Float, zoomFractor, "zoomFractor");
    v(SettingsField::Int, infiniteProj, "infiniteProj");
    v(SettingsField::Float, height, InSettings(S::Camera, 2, "height"));
    v(SettingsField::Flag, auto_fit, InSettings(S::Camera, 5, "auto_fit"));
    v(SettingsField::Float, dist, InSettings(S::Camera, 3, "dist"));
    v(SettingsField::Float, curve, InSettings(S::Camera, 6, "curve"));
    v(SettingsField::Int, orthoAdjustToScene, "orthoAdjustToScene");
    v(SettingsField::Color, ambient, "ambient");
    v(SettingsField::Color, background, "background");
    v(SettingsField::Color, globalLightLevel, "globalLightLevel");
    v(SettingsField::Color, lumoGIBackground, "lumoGIBackground");
    v(SettingsField::Color, lumoRRBackground, "lumoRRBackground");
    v(SettingsField::Color, lumoRefractBackground, "lumoRefractBackground");
    v(SettingsField::Float, rgn_left, InSettings(S::Output, 7, "rgn_left"));
    v(SettingsField::Float, rgn_width, InSettings(S::Output, 8, "rgn_width"));
    v(SettingsField::Float, rgn_top, InSettings(S::Output, 9, "rgn_top"));
    v(SettingsField::Float, rgn_height, InSettings(S::Output, 10, "rgn_height"));
    v(SettingsField::Int, img_width);
    v(SettingsField::Int, img_height);
    v(SettingsField::Int, bmp_width, InSettings(S::Output, 11, "bmp_width"));
    v(SettingsField::Int, bmp_height, InSettings(S::Output, 12, "bmp_height"));
    v(SettingsField::Int, r_left, InSettings(S::Output, 13, "r_left"));
    v(SettingsField::Int, r_width, InSettings(S::Output, 14, "r_width"));
    v(SettingsField::Int, r_top, InSettings(S::Output, 15, "r_top"));
    v(SettingsField::Int, r_height, InSettings(S::Output, 16, "r_height"));
    v(SettingsField::Float, devAspect, "devAspect");
    v(SettingsField::Int, fieldMask, "fieldMask");
    v(SettingsField::Int, fieldOrder, "fieldOrder");
    v(SettingsField::Int, firstField, "firstField");
    v(SettingsField::Float, dark_mult, InSettings(S::ColorMapping, 6, "dark_mult"));
    v(SettingsField::Float, bright_mult, InSettings(S::ColorMapping, 7, "bright_mult"));
  }
};

extern template class StructureRecord<TormakFrameData, LUtils::LumoFrameData, 1>;

} // namespace TmkLumoCore
