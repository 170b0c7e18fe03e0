// SceneMaterials: the process-wide collection of the scene's materials, by
// name and by uuid, and the unique names that new materials take.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "scenemodel/records/base_material.h"

namespace TmkLumoCore {

// Orders keys by CompareNoCase, so names and uuids that differ only in ASCII
// letter case are one key.
struct NoCaseLess {
  bool operator()(const std::wstring &a, const std::wstring &b) const;
};

// The collection maps each name to its material and each uuid to a name.
// One instance per copy of the scene model library (GetInstance), created on
// first use and released at process exit; no locks: it is used from the one
// thread that works on the scene model. Materials are shared with their
// other holders.
class SceneMaterials {
public:
  static std::shared_ptr<SceneMaterials> GetInstance();

  // Enters a material under its name; false for an empty pointer, an empty
  // name or a name already present (in any letter case). Maps the material's
  // uuid, or a new one when it has none, to the name; the material's own
  // uuid field is left as it was.
  bool AddMaterial(const std::shared_ptr<BaseMaterial> &material);

  // Lookups; empty when absent. The collection is not changed.
  std::shared_ptr<BaseMaterial> FindByName(const std::wstring &name) const;
  std::shared_ptr<BaseMaterial> FindByUuid(const std::wstring &uuid) const;
  bool IsNameAvailable(const std::wstring &name) const;
  // The first uuid, in uuid order, mapped to the name (in any letter case);
  // empty when there is none.
  std::wstring UuidOfName(const std::wstring &name) const;

  // The wanted name without its trailing digits, followed by the first of
  // "", 1, 2, ... that no material has, then sanitized. Reserves nothing:
  // two materials asking before either is added get the same name.
  std::wstring MakeUniqueName(const std::wstring &wanted) const;
  // The name without the run of ASCII digits at its end.
  static std::wstring StripTrailingDigits(const std::wstring &name);
  // Spaces become "_", and a leading digit gets an "a" in front.
  static std::wstring SanitizeName(const std::wstring &name);

  void Clear();

private:
  std::map<std::wstring, std::shared_ptr<BaseMaterial>, NoCaseLess> byName_;
  std::map<std::wstring, std::wstring, NoCaseLess> nameByUuid_;
};

} // namespace TmkLumoCore
