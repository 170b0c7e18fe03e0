// Steps shared by the texture, UVW generator and bitmap records: version
// tests, child comparison and cloning, and the asset frame of their XML
// (own url, child assets first, references to children by the same url).
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/serializable.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

// True for the version word major 0, the given minor.
inline bool IsVersion(uint32_t word, int minor) { return VersionMajor(word) == 0 && VersionMinor(word) == minor; }

// Reads a record's version word, then resets the record to its defaults.
// Returns the minor version when the word was read whole and is 0.1 to
// 0.lastMinor, else 0 (the caller's read fails).
template <class Record>
int ReadRecordVersion(QuickArchive &archive, const RecordReadCheck &check, Record &record, int lastMinor) {
  uint32_t version = 0;
  archive.ReadUInt(version);
  record.Reset();
  if (!check.Passed(true) || VersionMajor(version) != 0) return 0;
  const int minor = VersionMinor(version);
  return minor >= 1 && minor <= lastMinor ? minor : 0;
}

// The other object as this record's own class when it is of the same kind;
// null otherwise (an empty pointer, another kind, or a foreign class that
// happens to answer the same kind code).
template <class Concrete, class Base>
const Concrete *SameKindAs(const Concrete &self, const std::shared_ptr<Base> &other) {
  if (!self.IsSameKind(other)) return nullptr;
  return dynamic_cast<const Concrete *>(other.get());
}

// Child rule of IsEqual: a set child must equal the other's, an empty one
// requires the other's to be empty too.
template <class Base>
bool ChildrenEqual(const std::shared_ptr<Base> &mine, const std::shared_ptr<Base> &other) {
  return mine ? mine->IsEqual(other) : !other;
}

// Replaces a set child by its own deep copy.
template <class Base>
void CloneChild(std::shared_ptr<Base> &child) {
  if (child) child = child->Clone();
}

template <class... Bases> void CloneChildren(std::shared_ptr<Bases> &...children) { (CloneChild(children), ...); }

// url + "/" + the record's plug-in type.
inline std::wstring OwnAssetUrl(const std::wstring &url, const TormakXMLSerializable &record) {
  return url + L"/" + Utf8OrAnsiToWide(record.GetPluginType());
}

// Writes a set child's assets under ownUrl + "/" + childName.
template <class Base>
void WriteChildAsset(XMLAssetWriter &writer, const std::shared_ptr<Base> &child, const std::wstring &ownUrl,
                     const wchar_t *childName) {
  if (child) child->WriteXML(writer, ownUrl + L"/" + childName);
}

// The reference parameter to a child written by WriteChildAsset.
template <class Base>
void WriteChildReference(XMLAssetWriter &writer, const std::string &name, const std::shared_ptr<Base> &child,
                         const std::wstring &ownUrl, const wchar_t *childName) {
  writer.WritePluginParam(name, std::any(child), ownUrl + L"/" + childName, "");
}

// Opens the record's own asset, plug-in and parameter list.
inline void BeginOwnAsset(XMLAssetWriter &writer, const std::wstring &ownUrl, const TormakXMLSerializable &record) {
  writer.BeginAsset(ownUrl, record.GetCategory(), "");
  writer.BeginPlugin(record.GetPluginType(), record.GetCategory());
  writer.BeginParameters();
}

// One child of a record's asset: the name of the reference parameter, the
// URL step under which the child's own assets go, and the child.
template <class Base> struct AssetChild {
  const char *name;
  const wchar_t *step;
  const std::shared_ptr<Base> &child;
};
template <class Base>
AssetChild<Base> Child(const char *name, const wchar_t *step, const std::shared_ptr<Base> &child) {
  return {name, step, child};
}

// The children's assets first, then the record's own asset opened with a
// reference to each child, in the order given.
template <class... Bases>
void BeginAssetWithChildren(XMLAssetWriter &writer, const std::wstring &ownUrl, const TormakXMLSerializable &record,
                            const AssetChild<Bases> &...children) {
  (WriteChildAsset(writer, children.child, ownUrl, children.step), ...);
  BeginOwnAsset(writer, ownUrl, record);
  (WriteChildReference(writer, children.name, children.child, ownUrl, children.step), ...);
}

inline void EndOwnAsset(XMLAssetWriter &writer) {
  writer.EndParameters();
  writer.EndPlugin();
  writer.EndAsset();
}

} // namespace TmkLumoCore
