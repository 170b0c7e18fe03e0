// RenderView: record versions 0.1 to 0.3 and the asset.
#include "scenemodel/cameras/render_view.h"

namespace TmkLumoCore {

bool RenderView::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 3), *this); }

bool RenderView::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 3);
  Reset();
  if (minor == 0) return false;
  if (minor == 3) return check.Passed(ReadFields(a, *this, minor));

  // 0.1 and 0.2 hold the keyframed values as their key at time 0, and a
  // byte that is set where the flag's key is 0.
  LUtils::Transform placement(1);
  if (minor == 1) a.ReadTransform(placement);
  a.ReadRegion(first_region);
  a.ReadRegion(second_region);
  float fovKey = 0.0f, secondKey = 0.0f, thirdKey = 0.0f;
  bool byte = false;
  ReadValues(a, fovKey, secondKey, thirdKey, img_width, img_height, byte);
  fov.SetKey(fovKey, 0.0);
  second_real.SetKey(secondKey, 0.0);
  third_real.SetKey(thirdKey, 0.0);
  animated_flag.SetKey(byte ? 0 : 1, 0.0);
  if (minor == 1) {
    transform.SetKey(placement, 0.0);
    return check.Passed(true);
  }
  return check.Passed(ReadNestedRecord(a, transform));
}

void RenderView::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
