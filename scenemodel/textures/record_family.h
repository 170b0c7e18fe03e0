// Steps shared by the texture, UVW generator and bitmap records: version
// tests, child comparison and cloning, and the asset frame of their XML
// (own url, child assets first, references to children by the same url).
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "scenemodel/records/serializable.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

// True for the version word major 0, the given minor.
inline bool IsVersion(uint32_t word, int minor) { return VersionMajor(word) == 0 && VersionMinor(word) == minor; }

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

inline void EndOwnAsset(XMLAssetWriter &writer) {
  writer.EndParameters();
  writer.EndPlugin();
  writer.EndAsset();
}

} // namespace TmkLumoCore
