// The one-time upgrade of a model whose settings record is older than the
// materials kept on host materials: after the user agrees and the model
// file is backed up, every scene material becomes a host material carrying
// its record (skp_material_editor.h), inside one undoable host operation,
// and the entities' old material keys are replaced by those materials.
// Interpreter thread only; nothing here raises into the caller.
#pragma once

#include <map>
#include <string>

#include "bindings/ruby_scenexml/ruby_value_holder.h"

namespace TmkLumoCore {

// A scene material's old name (compared exactly) and the host material
// that took its place; local to one upgrade.
using UpgradeMap = std::map<std::wstring, RubyValueHolder>;

// Asks, backs up, then runs the upgrade under a rescue of StandardError
// that aborts the host operation. Returns at once without an active model
// (among others while the host classes are unregistered). A raise that is
// no StandardError stays pending for the calling module function.
void promptSceneUpgrade();

// UI.messagebox(text); nothing when there is no UI module.
void ShowMessage(const std::string &text);
// UI.messagebox(text, MB_YESNO) answered exactly 6 (Yes); a missing UI or
// MB_YESNO, a raise or any other answer is No.
bool AskYesNo(const std::string &text);
// Copies the model's file to a new backup in its folder (never over an
// existing file) and tells where; when that fails, asks whether to go on
// without. True when the upgrade may go on.
bool BackupModelFile(const RubyValueHolder &model);

// Every scene material but the default one onto a host material: a linked
// one onto the host material it links to, any other onto a new host
// material of its name (or the next free numbered name). Enters each old
// name with its host material in map.
void UpgradeSceneMaterials(UpgradeMap &map);
// Each entity (the host scripts' grab_all_entities) whose material key
// names an old name in map gets that host material; every entity loses the
// key.
void ApplyUpgradedMaterials(const UpgradeMap &map);

// No host material has the name or display name (in any letter case);
// false, too, when the host's materials cannot be had.
bool IsHostMaterialNameFree(const std::wstring &name);
// The name, else its stem with 1, 2, ... appended, until the collection and
// the host both have it free. When the host's materials cannot be had the
// candidate at hand is taken.
std::wstring MakeUniqueHostMaterialName(const std::wstring &name);

} // namespace TmkLumoCore
