// The scene upgrade: question, backup, then the upgrade inside one host
// operation.
#include "bindings/ruby_scenexml/scene_upgrade.h"

#include <filesystem>

#include "bindings/ruby_scenexml/host_classes.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "bindings/ruby_scenexml/skp_material_editor.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_tree_queries.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/paths/copy_to_new_file.h"
#include "scenemodel/paths/path_functions.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {

const char *const kUpgradeQuestion =
    "We have made some changes to the way we handle materials in Lumo for SketchUp. An upgrade will be required to "
    "convert your older scenes to work with the new setup. Would you like to proceed?";
const char *const kBackupDoneBefore = "We have backed up this file to '";
const char *const kBackupDoneAfter = "' in case you are unhappy with the file upgrade changes";
const char *const kBackupFailedQuestion = "We were unable to back up this file automatically - you should do so "
                                          "before continuing. Would you like to proceed with the upgrade anyway?";
const char *const kStartSource = "Sketchup.active_model.start_operation('Plo Scene Upgrade')";
const char *const kCommitSource = "Sketchup.active_model.commit_operation";
const char *const kAbortSource = "Sketchup.active_model.abort_operation";
const char *const kStartFailed = "Failed to start operation for Plo Scene Upgrade";
const char *const kCommitFailed = "Failed to commit operation for SR1 Scene Upgrade";

const wchar_t *const kBackupStem = L"Unnamed_PloSR1_Upgrade_Backup";
const wchar_t *const kBackupExtension = L".skp";
// Backup names tried before the backup counts as failed.
constexpr unsigned kBackupNames = 1000;

// The Integer the host's message box answers for Yes.
constexpr int kAnswerYes = 6;

enum class HostName { Free, Taken, Unknown };

// Whether a host material has the name or display name, or Unknown when
// the host's materials (or their number) cannot be had.
HostName HostNameState(const std::wstring &name) {
  RubyValueHolder text;
  if (!WideToRubyHolder(name, text)) return HostName::Unknown;
  const RubyValueHolder materials = SkpMaterialEditor::HostMaterials();
  RubyValueHolder length;
  CallRubyMethod(length, materials.Get(), rubyIds.length, {});
  long n = 0;
  if (!RTEST(length.Get()) || !RubyNumberToLong(length.Get(), n)) return HostName::Unknown;
  for (long i = 0; i < n && !PendingRubyRaise::Pending(); ++i) {
    RubyValueHolder material;
    CallRubyMethod(material, materials.Get(), rubyIds.index, {LONG2NUM(i)});
    if (!RTEST(material.Get())) continue;
    for (ID which : {rubyIds.name, rubyIds.displayName}) {
      RubyValueHolder shown, order;
      CallRubyMethod(shown, material.Get(), which, {});
      if (!RTEST(shown.Get())) continue;
      CallRubyMethod(order, shown.Get(), rubyIds.casecmp, {text.Get()});
      long compared = 1;
      if (!NIL_P(order.Get()) && RubyNumberToLong(order.Get(), compared) && compared == 0) return HostName::Taken;
    }
  }
  return HostName::Free;
}

// The backup's names: the stem, then the stem with _1, _2, ... in the
// model file's folder.
std::wstring BackupName(const std::wstring &folder, unsigned i) {
  std::wstring name = kBackupStem;
  if (i > 0) name += L"_" + std::to_wstring(i);
  return folder + L"/" + name + kBackupExtension;
}

bool CopyModelToBackup(const std::wstring &modelPath, std::wstring &backup) {
  std::error_code error;
  const std::filesystem::path model = std::filesystem::absolute(NativePath(modelPath), error);
  if (error) return false;
  const std::wstring folder = Utf8OrAnsiToWide(model.parent_path().string());
  return CopyToNewFile(
      modelPath, [&folder](unsigned i) { return BackupName(folder, i); }, kBackupNames, backup);
}

bool EvaluatesToTrue(const char *source) {
  RubyValueHolder result;
  return EvalRubyProtected(source, &result) && result.Get() == Qtrue;
}

enum class Outcome { NotStarted, Committed, NotCommitted };

Outcome UpgradeInOperation() {
  if (!EvaluatesToTrue(kStartSource)) return Outcome::NotStarted;
  UpgradeMap map;
  UpgradeSceneMaterials(map);
  ApplyUpgradedMaterials(map);
  // A conversion that raised ends the upgrade as its raise would have:
  // the rescue aborts the operation.
  if (PendingRubyRaise::Pending()) return Outcome::NotCommitted;
  return EvaluatesToTrue(kCommitSource) ? Outcome::Committed : Outcome::NotCommitted;
}

// The rescued body: its C++ work has ended before it raises.
VALUE RunSceneUpgrade(VALUE) {
  Outcome outcome = Outcome::NotStarted;
  RunModuleFunction([&outcome] {
    outcome = UpgradeInOperation();
    return Qnil;
  });
  if (outcome == Outcome::NotStarted) {
    RubyWarning(kStartFailed);
    return Qnil;
  }
  if (outcome == Outcome::NotCommitted) rb_raise(rb_eRuntimeError, "%s", kCommitFailed);
  return Qtrue;
}

VALUE AbortSceneUpgrade(VALUE, VALUE) {
  EvalRubyProtected(kAbortSource);
  return Qnil;
}

VALUE RescuedSceneUpgrade(VALUE) {
  return rb_rescue2(RunSceneUpgrade, Qnil, AbortSceneUpgrade, Qnil, rb_eStandardError, static_cast<VALUE>(0));
}

// A linked material becomes its inner material under the host material's
// name, taking the place (and the uuid) of the material it was.
void UpgradeLinkedMaterial(const std::shared_ptr<BaseMaterial> &material, const BaseMaterial &linked, UpgradeMap &map) {
  SkpMaterialEditor &editor = SkpMaterialEditor::GetInstance();
  const auto collection = SceneMaterials::GetInstance();
  const std::wstring oldName = material->name, uuid = collection->UuidOfName(oldName);
  const std::wstring link = static_cast<const MaterialLinked &>(linked).id.GetText();
  const auto unwrapped = SkpMaterialEditor::UnwrapLinkedMaterial(material);
  if (!unwrapped) return;
  const auto upgraded = unwrapped->Clone();
  upgraded->name = link;
  SkpMaterialEditor::DeleteMaterial(oldName);
  // A scene material that still has to be upgraded may have the host
  // material's name: it moves to a name free in the scene and the host
  // (where the linked one's host material holds the name), so that the host
  // material carries the material linked to it and the other one its own.
  if (const auto other = collection->FindByName(link)) {
    other->name = MakeUniqueHostMaterialName(link);
    if (!collection->RenameMaterial(link, other)) other->name = link;
  }
  // Entered, so that the host material can carry it; the material removed
  // above would otherwise be lost.
  upgraded->uuid = uuid;
  collection->AddMaterial(upgraded);
  RubyValueHolder linkText, host;
  if (!WideToRubyHolder(link, linkText)) return;
  CallRubyMethod(host, hostClasses.hostModule, rb_intern("find_skp_material"), {linkText.Get()});
  if (!RTEST(host.Get())) return;
  if (editor.StoreOnHostMaterial(host, link, false)) map[oldName] = host;
  editor.UpdateFromHostMaterial(upgraded, host);
}

void UpgradePlainMaterial(const std::shared_ptr<BaseMaterial> &material) {
  const auto collection = SceneMaterials::GetInstance();
  std::wstring name = material->name;
  if (!IsHostMaterialNameFree(name)) {
    const std::wstring oldName = material->name;
    name = MakeUniqueHostMaterialName(oldName);
    material->name = name;
    if (!collection->RenameMaterial(oldName, material)) material->name = name = oldName;
  }
  const RubyValueHolder host = SkpMaterialEditor::AddHostMaterial(name);
  if (RTEST(host.Get())) SkpMaterialEditor::GetInstance().StoreOnHostMaterial(host, name, true);
}

} // namespace

void ShowMessage(const std::string &text) {
  const RubyValueHolder ui(TopLevelConstant("UI"));
  RubyValueHolder message, ignored;
  if (NarrowToRubyHolder(text, message)) CallRubyMethod(ignored, ui.Get(), rb_intern("messagebox"), {message.Get()});
}

bool AskYesNo(const std::string &text) {
  const RubyValueHolder ui(TopLevelConstant("UI")), buttons(TopLevelConstant("MB_YESNO"));
  RubyValueHolder message, answer;
  if (NIL_P(buttons.Get()) || !NarrowToRubyHolder(text, message)) return false;
  CallRubyMethod(answer, ui.Get(), rb_intern("messagebox"), {message.Get(), buttons.Get()});
  return answer.Get() == INT2FIX(kAnswerYes);
}

bool BackupModelFile(const RubyValueHolder &model) {
  RubyValueHolder pathValue;
  CallRubyMethod(pathValue, model.Get(), rb_intern("path"), {});
  std::wstring path, backup;
  if (IsRubyClassExactly(pathValue.Get(), rb_cString)) RubyStringToWide(pathValue.Get(), path);
  if (!path.empty() && CopyModelToBackup(path, backup)) {
    ShowMessage(kBackupDoneBefore + WideToUtf8(backup) + kBackupDoneAfter);
    return true;
  }
  return AskYesNo(kBackupFailedQuestion);
}

void promptSceneUpgrade() {
  RubyValueHolder model;
  CallRubyMethod(model, hostClasses.sketchup, rubyIds.activeModel, {});
  if (!RTEST(model.Get()) || !AskYesNo(kUpgradeQuestion) || !BackupModelFile(model)) return;
  ProtectConversion(RescuedSceneUpgrade, Qnil, nullptr);
}

void UpgradeSceneMaterials(UpgradeMap &map) {
  const auto collection = SceneMaterials::GetInstance();
  const std::wstring defaultName = SceneMaterials::DefaultMaterialName();
  std::vector<std::wstring> names;
  collection->GetMaterialNames(names);
  // The materials as they were: an upgrade renames and enters materials, so
  // a name met later may stand for another one by then.
  std::vector<std::shared_ptr<BaseMaterial>> materials;
  for (const std::wstring &name : names) materials.push_back(collection->FindByName(name));
  for (const auto &material : materials) {
    if (PendingRubyRaise::Pending()) return;
    // Still in the collection (under its present name) and not the default.
    if (!material || collection->FindByName(material->name) != material ||
        CompareNoCase(material->name, defaultName) == 0)
      continue;
    const auto linked = FindMaterialsOfKind(material, MaterialKind::Linked);
    if (linked.empty()) UpgradePlainMaterial(material);
    else UpgradeLinkedMaterial(material, *linked.front(), map);
  }
}

void ApplyUpgradedMaterials(const UpgradeMap &map) {
  RubyValueHolder entities;
  CallRubyMethod(entities, hostClasses.hostModule, rb_intern("grab_all_entities"), {});
  if (!RB_TYPE_P(entities.Get(), T_ARRAY)) return;
  const RubyValueHolder dictionary = GuidValue(), key = SkpMaterialEditor::MaterialKey();
  for (long i = 0; i < RARRAY_LEN(entities.Get()) && !PendingRubyRaise::Pending(); ++i) {
    const RubyValueHolder entity(rb_ary_entry(entities.Get(), i));
    RubyValueHolder value, ignored;
    if (!GetAttribute(entity, dictionary, key, value)) continue;
    std::wstring oldName;
    if (RubyStringToWide(value.Get(), oldName)) {
      const auto found = map.find(oldName);
      if (found != map.end()) CallRubyMethod(ignored, entity.Get(), rubyIds.materialSet, {found->second.Get()});
    }
    DeleteAttribute(entity, dictionary, key);
  }
}

bool IsHostMaterialNameFree(const std::wstring &name) { return HostNameState(name) == HostName::Free; }

std::wstring MakeUniqueHostMaterialName(const std::wstring &name) {
  const auto collection = SceneMaterials::GetInstance();
  std::wstring candidate = name;
  for (unsigned counter = 1;; ++counter) {
    const HostName inHost = HostNameState(candidate);
    if (inHost == HostName::Unknown || (inHost == HostName::Free && collection->IsNameAvailable(candidate)))
      return candidate;
    candidate = SceneMaterials::StripTrailingDigits(candidate) + std::to_wstring(counter);
  }
}

} // namespace TmkLumoCore
