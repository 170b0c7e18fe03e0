// SkpModule: the render settings a host model keeps, read from the record
// stored under "serial_data" in the model's settings dictionary, and the two
// module functions over it. Interpreter thread only.
//
// The record: the version word (major 0, minors 1 to 6), the all-settings
// record, from minor 2 on the scene materials' record, for minors 3 and 4
// the default sun's record and for minor 4 a sky texture's record (minors 5
// and 6 are laid out as 2). What a read takes in stays for later calls: the
// settings here, the materials in the scene collection, the sun in
// DefaultSunLight.
#pragma once

#include "bindings/ruby_scenexml/ruby_api.h"
#include "scenemodel/records/serializable.h"
#include "scenemodel/settings/all_options.h"

namespace TmkLumoCore {

class SkpModule : public TormakSerializable {
public:
  // Created, with default settings, on first use; never destroyed.
  static SkpModule &GetInstance();

  // This side only reads: nothing is written, and the result is false.
  bool Serialize(QuickArchive &archive) override;
  // Resets the settings, then reads a record of minor 1 to 6. The default
  // sun keeps its id and name; a minor-4 sky record may set them (it loads
  // its copy of the default sun). A failed read leaves the settings at
  // their defaults and the scene collection and the default sun as they
  // were before it. After minors 1 to 5 the user is offered the scene
  // upgrade (scene_upgrade.h).
  bool Deserialize(QuickArchive &archive) override;

  AllOptions &Options() { return options_; }

private:
  bool ReadParts(QuickArchive &archive, int minor);

  AllOptions options_;
};

// old_deserialize(entity): nil for nil or false; false without the
// settings dictionary, without a truthy "serial_data" value, when that is
// not a non-empty Array of byte values or the record does not read; else
// true. Runs inside RunModuleFunction.
VALUE OldDeserialize(VALUE entity);
// serialize_to_xml: the held settings as a settings document, one Assets
// element around the settings assets.
VALUE SerializeToXml();

} // namespace TmkLumoCore
