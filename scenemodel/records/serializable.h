// The two interfaces every scene record implements: the binary record
// (TormakSerializable) and the XML asset (TormakXMLSerializable, at global
// scope). Record classes derive from the first and then from the second; the
// order of the virtual operations is relied upon and never changes.
//
// Record convention: a version word (records/version.h), the own fields and
// child slots in the family's order, then as a rule the base class's complete
// record; each record lists them once, as its field table
// (records/record_fields.h). Records are used on their caller's thread only and report failure
// by returning false; a failed read may leave the record partly filled.
#pragma once

#include <string>

namespace TmkLumoCore {

class QuickArchive;
class XMLAssetWriter;

class TormakSerializable {
public:
  virtual ~TormakSerializable() = default;
  // Appends the record at the archive's write position; false when a child
  // failed (the bytes already appended stay).
  virtual bool Serialize(QuickArchive &archive) = 0;
  // Reads one record at the read position; true when a known version was
  // read completely and without an overrun of the archive.
  virtual bool Deserialize(QuickArchive &archive) = 0;
};

} // namespace TmkLumoCore

class TormakXMLSerializable {
public:
  virtual ~TormakXMLSerializable() = default;
  // Writes the record's child assets, then its own asset; url is the text the
  // caller built for this record (see xml/xml_asset_writer.h for the rules).
  virtual void WriteXML(TmkLumoCore::XMLAssetWriter &writer, std::wstring url) = 0;
  // The plug-in type the asset describes, for example "BRDFDiffuse".
  virtual std::string GetPluginType() const = 0;
  // The asset category, for example "texture".
  virtual std::string GetCategory() const = 0;
};
