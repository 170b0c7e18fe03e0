// SceneMaterials: the process-wide instance, entering and finding materials,
// unique names.
#include "scenemodel/materials/scene_materials.h"

#include "scenemodel/text/text_conversion.h"
#include "scenemodel/text/uuid.h"

namespace TmkLumoCore {

bool NoCaseLess::operator()(const std::wstring &a, const std::wstring &b) const { return CompareNoCase(a, b) < 0; }

// Kept here rather than in the header, so that every library that links the
// scene model keeps its own collection.
std::shared_ptr<SceneMaterials> SceneMaterials::GetInstance() {
  static const std::shared_ptr<SceneMaterials> instance = std::make_shared<SceneMaterials>();
  return instance;
}

bool SceneMaterials::AddMaterial(const std::shared_ptr<BaseMaterial> &material) {
  if (!material || material->name.empty()) return false;
  if (!byName_.emplace(material->name, material).second) return false;
  const std::wstring uuid = material->uuid.empty() ? NewUuidString() : material->uuid;
  nameByUuid_.emplace(uuid, material->name);
  return true;
}

std::shared_ptr<BaseMaterial> SceneMaterials::FindByName(const std::wstring &name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::shared_ptr<BaseMaterial> SceneMaterials::FindByUuid(const std::wstring &uuid) const {
  auto it = nameByUuid_.find(uuid);
  return it == nameByUuid_.end() ? nullptr : FindByName(it->second);
}

std::wstring SceneMaterials::UuidOfName(const std::wstring &name) const {
  for (const auto &entry : nameByUuid_)
    if (CompareNoCase(entry.second, name) == 0) return entry.first;
  return std::wstring();
}

bool SceneMaterials::IsNameAvailable(const std::wstring &name) const { return byName_.count(name) == 0; }

std::wstring SceneMaterials::MakeUniqueName(const std::wstring &wanted) const {
  const std::wstring base = StripTrailingDigits(wanted);
  std::wstring candidate = base;
  for (unsigned long n = 1; !IsNameAvailable(candidate); ++n) candidate = base + std::to_wstring(n);
  return SanitizeName(candidate);
}

std::wstring SceneMaterials::StripTrailingDigits(const std::wstring &name) {
  size_t end = name.size();
  while (end > 0 && IsDigitChar(name[end - 1])) --end;
  return name.substr(0, end);
}

std::wstring SceneMaterials::SanitizeName(const std::wstring &name) {
  std::wstring out = name;
  for (wchar_t &c : out)
    if (c == L' ') c = L'_';
  if (!out.empty() && IsDigitChar(out[0])) out.insert(out.begin(), L'a');
  return out;
}

void SceneMaterials::Clear() {
  byName_.clear();
  nameByUuid_.clear();
}

} // namespace TmkLumoCore
