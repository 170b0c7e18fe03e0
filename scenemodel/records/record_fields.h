// Field tables of the scene records: a record lists its fields once, in
// record order, and its record, comparison, reset, deep copy and XML asset
// are the operations below, visitors run over that list.
//
// What a record author writes, in the class beside the members:
//
//   template <class V> void fields(V &v) {
//     v(Field::Color, color, LUtils::Color(0.5f), "color");
//     v(Field::Float, stored_float, 1.0f);  // stored and compared, not exported
//     v(Field::OptionalTexture, color_tex, "color_tex", L"color_texture");
//     v(Field::Bool, tile, true, "tile", Since(2));
//     v(Field::BaseRecord, static_cast<Base_BRDF &>(*this), Since(3));
//   }
//
// An entry is v(kind, member, default, "parameter", place, options...):
//   kind       Field::... (records/field_kinds.h): the member's type, how the
//              record stores it, how IsEqual compares it, how the asset
//              writes it.
//   default    what ResetFields sets; value kinds only. Children reset to
//              empty, nested records to their own defaults.
//   parameter  the asset parameter; without one the field is stored and
//              compared but not exported.
//   place      the parameter's place in the asset (1, 2, ...), given only
//              where the asset's order is not the record's, and then to
//              every parameter of the record.
//   options    Since(n): stored from minor n on; an older minor leaves it at
//              its reset value. PathBefore(n): a texture that minors before n
//              store as a bare file path. L"step": the url segment of a
//              child's asset (default: the parameter name). NotCompared.
//              ByHand: the record's own Serialize and Deserialize store it.
//              Shared: a child that copies and clones share.
//              OnlyWith(child): stored only while that child is set.
//              Options deriving from ForeignOption belong to another
//              visitor (the settings document's InSettings) and are passed by.
// An asset parameter that is no field: v.param("old_way", true, place).
// A member a family stores or exports its own way takes a kind of the
// family's (brdfs/reflection_texture.h, textures/sky_texture.h).
//
// The record class derives from TableRecord<Record, FamilyBase>, which gives
// Clone and IsEqual, and its other operations are a line each:
//   Serialize    return WriteRecord(archive, MakeVersion(0, 3), *this);
//   Deserialize  return ReadRecord(archive, *this, 3);
//   Reset        ResetFields(*this);  (and what no table default can say)
//   WriteXML     WriteAsset(writer, OwnAssetUrl(url, *this), *this);
// Only readers of older minors whose layout is not the table's with fields
// left out are written by hand, after ReadRecordMinor; ReadValues reads a run
// of plain members for them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/field_kinds.h"
#include "scenemodel/records/field_visitors.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/serializable.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

// The record's version word: the minor when the word was read whole and is
// 0.1 to 0.lastMinor, else 0.
inline int ReadRecordMinor(QuickArchive &archive, const RecordReadCheck &check, int lastMinor) {
  uint32_t version = 0;
  archive.ReadUInt(version);
  if (!check.Passed(true) || VersionMajor(version) != 0) return 0;
  const int minor = VersionMinor(version);
  return minor >= 1 && minor <= lastMinor ? minor : 0;
}

// Reads plain members in the order given, for the hand-written readers of
// older minors. Single reads report nothing; the caller's RecordReadCheck
// notices a record that ends early.
template <class... T> void ReadValues(QuickArchive &archive, T &...values) { (field_io::Get(archive, values), ...); }

// url + "/" + the record's plug-in type.
inline std::wstring OwnAssetUrl(const std::wstring &url, const TormakXMLSerializable &record) {
  return url + L"/" + Utf8OrAnsiToWide(record.GetPluginType());
}

// The stored fields in record order; false at the first child or nested
// record that fails (what was written stays).
template <class R> bool WriteFields(QuickArchive &archive, R &record) {
  field_detail::Writer w(archive);
  w.Over(record);
  return w.ok;
}

// The version word, then the fields; false before anything is written while
// a required child is empty.
template <class R> bool WriteRecord(QuickArchive &archive, uint32_t version, R &record) {
  field_detail::RequiredCheck required;
  required.Over(record);
  if (!required.complete) return false;
  archive.WriteUInt(version);
  return WriteFields(archive, record);
}

// The fields a record of this minor holds, in record order; false at the
// first child or nested record that fails (the rest is not read).
template <class R> bool ReadFields(QuickArchive &archive, R &record, int minor) {
  field_detail::Reader r(archive, minor);
  r.Over(record);
  return r.ok;
}

// Reads a record each of whose minors is the table with fields left out:
// the version word, the record's Reset when `reset`, then the fields.
template <class R> bool ReadRecord(QuickArchive &archive, R &record, int lastMinor, bool reset = true) {
  RecordReadCheck check(archive);
  const int minor = ReadRecordMinor(archive, check, lastMinor);
  if (reset) record.Reset();
  return minor != 0 && check.Passed(ReadFields(archive, record, minor));
}

// Every compared field equal, in table order.
template <class R> bool FieldsEqual(const R &mine, const R &other) {
  field_detail::Addresses theirs;
  theirs.Over(field_detail::Mutable(other));
  field_detail::Comparer compare(theirs.list);
  compare.Over(field_detail::Mutable(mine));
  return compare.equal;
}

// Every field back to its default.
template <class R> void ResetFields(R &record) {
  field_detail::Resetter r;
  r.Over(record);
}

// Replaces every set child of a copy that is not Shared by its own deep
// copy; with `renaming`, child materials are copied under new unique names.
template <class R> void CloneChildren(R &copy, bool renaming = false) {
  field_detail::Cloner c(renaming);
  c.Over(copy);
}

// The record's asset under ownUrl: the children's own assets, then the
// record's asset with every exported field and extra parameter, in asset
// order (Asset of the record's category and the given layout).
template <class R>
void WriteAsset(XMLAssetWriter &writer, const std::wstring &ownUrl, R &record, const char *layout = "") {
  field_detail::AssetWriter asset(writer, ownUrl);
  asset.Run(record, layout);
}

// Clone and IsEqual of a record class from its table, where its family base
// Family declares them: a copy whose children are deep copies, and the same
// kind with every compared field equal.
template <class Concrete, class Parent, class Family = Parent> class TableRecord : public Parent {
public:
  std::shared_ptr<Family> Clone() const override {
    auto copy = std::make_shared<Concrete>(static_cast<const Concrete &>(*this));
    CloneChildren(*copy);
    return copy;
  }
  bool IsEqual(const std::shared_ptr<Family> &other) const override {
    const Concrete &self = static_cast<const Concrete &>(*this);
    const Concrete *o = SameKindAs(self, other);
    return o && FieldsEqual(self, *o);
  }
};

// Forwards a run of entries without their asset parameters, for a record
// that stores fields which another record exports.
template <class V> class NotInAsset {
public:
  explicit NotInAsset(V &v) : v_(v) {}
  template <class K, class T, class... A> LUMO_FIELD_ENTRY void operator()(const K &kind, T &member, const A &...args) {
    v_(kind, member, args..., NotInAssetOption{});
  }
  template <class T> void param(const char *, const T &, int = 0) {}

private:
  V &v_;
};

} // namespace TmkLumoCore
