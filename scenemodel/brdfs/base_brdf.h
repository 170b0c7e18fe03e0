// Base_BRDF: the base of the BRDF layer records, one shading component of a
// material (refraction, reflection, diffuse or emission), and the steps that
// every layer kind's record and asset share.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/records/serializable.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Layers are held by shared pointers, hold their textures by shared pointers
// and never refer to the material that holds them. A new layer carries its
// kind's defaults and is named after its plug-in type; Reset renames it.
// `name` and the flags are stored and copied but neither compared nor
// exported. Used on the scene model's one thread.
class Base_BRDF : public TormakSerializable, public TormakXMLSerializable {
public:
  Base_BRDF() { ResetFields(*this); }
  Base_BRDF(const Base_BRDF &) = default;
  Base_BRDF &operator=(const Base_BRDF &) = default;

  // The base record 0.4: version word, name and the three flags. Kinds call
  // these explicitly inside their own records.
  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;

  virtual int GetKind() const = 0;
  virtual void Reset() = 0;
  // A copy whose textures are deep copies.
  virtual std::shared_ptr<Base_BRDF> Clone() const = 0;
  // Same kind, equal textures and equal own fields (floats exactly).
  virtual bool IsEqual(const std::shared_ptr<Base_BRDF> &other) const = 0;

  void WriteXML(XMLAssetWriter &, std::wstring) override {}
  std::string GetPluginType() const override { return std::string(); }
  std::string GetCategory() const override { return "BRDF"; }

  bool IsSameKind(const std::shared_ptr<Base_BRDF> &other) const { return other && other->GetKind() == GetKind(); }

  std::wstring name;
  bool flag_a;
  // Marks the diffuse layer that the host's material editor works on.
  bool flag_b;
  bool flag_c;

  // The base record 0.4; minor 1 holds the name alone, each later minor one
  // flag more.
  template <class V> void fields(V &v) {
    v(Field::Text, name, L"");
    v(Field::Bool, flag_a, true, Since(2));
    v(Field::Bool, flag_b, false, Since(3));
    v(Field::Bool, flag_c, false, Since(4));
  }

protected:
  // The base part of every Reset: the name becomes the plug-in type, the
  // flags their defaults.
  void ResetBase();
  // url + "/" + name: the layer's own asset url under its material's url.
  std::wstring AssetUrl(const std::wstring &url) const { return url + L"/" + name; }
};

// A flagged texture child read through the texture factory, for the readers
// of older layer records.
bool ReadTextureSlot(QuickArchive &archive, std::shared_ptr<BaseTexture> &texture);

} // namespace TmkLumoCore
