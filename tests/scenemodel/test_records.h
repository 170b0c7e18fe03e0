// Small record classes of each family for tests of child slots, nesting and
// reference values. Each record is a version word 0.1 and one int.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/base_bitmap.h"
#include "scenemodel/records/base_camera.h"
#include "scenemodel/records/base_light.h"
#include "scenemodel/records/base_material.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace testrecords {

using namespace TmkLumoCore;

// Reads and writes "version 0.1, value" for any family.
template <class Base> class ValueRecord : public Base {
public:
  // Kind and type are fixed here by the subclass. Serialize writes neither of them, so a reader
  // has to create an object of the right class before it calls Deserialize.
  ValueRecord(int kind, std::string type) : kind_(kind), type_(std::move(type)) {}
  int value = 0;

  bool Serialize(QuickArchive &a) override {
    a.WriteUInt(MakeVersion(0, 1));
    a.WriteInt(value);
    return true;
  }
  bool Deserialize(QuickArchive &a) override {
    RecordReadCheck check(a);
    uint32_t version = 0;
    a.ReadUInt(version);
    // Cleared before the version test, so an object that is read again and meets a foreign version
    // ends up with 0 and not with its earlier value.
    value = 0;
    // Exactly 0.1 is accepted. A record marked 0.2 is refused here, before its int is read.
    if (VersionMajor(version) != 0 || VersionMinor(version) != 1) return false;
    a.ReadInt(value);
    // An int has no invalid value, so the record itself has no objection and passes true; the
    // verdict is left to the check, which was made before the first read.
    return check.Passed(true);
  }
  // Does nothing, so these records add no text to an asset document.
  void WriteXML(XMLAssetWriter &, std::wstring) override {}
  std::string GetPluginType() const override { return type_; }
  int GetKind() const override { return kind_; }
  void Reset() override { value = 0; }

protected:
  int kind_;
  std::string type_;
};

class TestTexture : public ValueRecord<BaseTexture> {
public:
  // The default kind 3 is the one MakeTestTexture can create. A texture built with another kind,
  // say 5, lets a test present a kind for which that function returns null.
  explicit TestTexture(int kind = 3, std::string type = "TexNoise") : ValueRecord(kind, std::move(type)) {}
  // An optional child of the same family, so that records can nest.
  std::shared_ptr<BaseTexture> child;

  // The int comes first and the child slot second, and Deserialize reads them in that order. If
  // the first part fails, the slot is not written.
  bool Serialize(QuickArchive &a) override { return ValueRecord::Serialize(a) && WriteChildSlot(a, child); }
  bool Deserialize(QuickArchive &a) override;
  // The copy constructor copies the shared pointer, so the clone refers to the same child object
  // as the original.
  std::shared_ptr<BaseTexture> Clone() const override { return std::make_shared<TestTexture>(*this); }
  // Neither value nor child is handed to the comparison; tests that care about them have to check
  // them directly.
  bool IsEqual(const std::shared_ptr<BaseTexture> &o) const override { return IsSameKind(o); }
};

// Kind 3 only; anything else is unknown.
inline std::shared_ptr<BaseTexture> MakeTestTexture(int kind) {
  return kind == 3 ? std::make_shared<TestTexture>() : nullptr;
}

// Defined outside the class because it needs MakeTestTexture, which in turn needs the complete
// TestTexture.
inline bool TestTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (!ValueRecord::Deserialize(a)) return false;
  // Drops a child left from an earlier read before the slot is read. A failure in the int part
  // returns sooner and leaves the old child in place.
  child.reset();
  return check.Passed(ReadChildSlot(a, child, MakeTestTexture));
}

class TestUVW : public ValueRecord<BaseUVW> {
public:
  TestUVW() : ValueRecord(4, "UVWGenChannel") {}
  void UpdateMatrices() override {}
  std::shared_ptr<BaseUVW> Clone() const override { return std::make_shared<TestUVW>(*this); }
  bool IsEqual(const std::shared_ptr<BaseUVW> &o) const override { return IsSameKind(o); }
};

class TestBitmap : public ValueRecord<BaseBitmap> {
public:
  TestBitmap() : ValueRecord(0, "BitmapBuffer") {}
  std::shared_ptr<BaseBitmap> Clone() const override { return std::make_shared<TestBitmap>(*this); }
  bool IsEqual(const std::shared_ptr<BaseBitmap> &o) const override { return IsSameKind(o); }
};

class TestCamera : public ValueRecord<BaseCamera> {
public:
  TestCamera() : ValueRecord(0, "CameraPhysical") {}
  std::string GetCategory() const override { return "settings"; }
  std::shared_ptr<BaseCamera> Clone() const override { return std::make_shared<TestCamera>(*this); }
};

class TestLight : public ValueRecord<BaseLight> {
public:
  TestLight(int kind, std::string type) : ValueRecord(kind, std::move(type)) {}
  std::shared_ptr<BaseLight> Clone() const override { return std::make_shared<TestLight>(*this); }
  bool IsEqual(const std::shared_ptr<BaseLight> &o) const override { return IsSameKind(o); }
};

class TestMaterial : public ValueRecord<BaseMaterial> {
public:
  // The name is an inherited member, so it is assigned in the body; a constructor's initializer
  // list cannot name it.
  explicit TestMaterial(std::wstring n) : ValueRecord(1, "MtlTormak") { name = std::move(n); }
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override { return Clone(); }
  std::shared_ptr<BaseMaterial> Clone() const override { return std::make_shared<TestMaterial>(*this); }
  // The null test has to come first, as the kind is asked of the other object. Name and value play
  // no part: materials "a" and "b" of this class are equal.
  bool IsEqual(const std::shared_ptr<BaseMaterial> &o) const override { return o && o->GetKind() == GetKind(); }
};

} // namespace testrecords
