// Field kinds of the material family (records/field_kinds.h): child
// materials, the BRDF layers a material holds, the sub-material list and a
// list of scene object names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/brdfs/brdf_factory.h"
#include "scenemodel/materials/material_factory.h"
#include "scenemodel/records/field_kinds.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

// A child material: its assets go under its parent's own url, and a clone
// that renames clones it under a unique name as well.
template <class ChildKind> struct MaterialChildKind : ChildKind {
  static constexpr bool kOwnUrl = true;
  static void CloneRenaming(std::shared_ptr<BaseMaterial> &child) {
    if (child) child = child->CloneWithUniqueName();
  }
};
using OptionalMaterialKind = MaterialChildKind<OptionalChildKind<BaseMaterial, CreateMaterial>>;
using RequiredMaterialKind = MaterialChildKind<RequiredChildKind<BaseMaterial, CreateMaterial>>;
using RequiredBRDFKind = RequiredChildKind<Base_BRDF, CreateBRDF>;

// The BRDF layers of a material, in order. Each layer writes its asset under
// the material's own url; the parameter is a "plugin" list of their urls
// (the material's url, "/" and the layer's name).
struct LayerListKind : ChildListKind<RequiredBRDFKind> {
  static constexpr bool kExported = true, kOwnUrl = true;
  static void Asset(XMLAssetWriter &w, const Member &layers, const std::wstring &url) {
    for (const auto &layer : layers)
      if (layer) layer->WriteXML(w, url);
  }
  static void Param(XMLAssetWriter &w, const char *name, const Member &layers, const std::wstring &url) {
    w.BeginListParam(name, "plugin");
    for (const auto &layer : layers)
      if (layer) w.WriteListEntry(url + L"/" + layer->name);
    w.EndListParam();
  }
};

// Names of scene objects: the count, then each name. Names compare without
// regard to ASCII case, in order. A count that the bytes left cannot hold
// fails before anything is allocated. The parameter is a list of <string>
// entries, each name in quotes.
struct ObjectNamesKind {
  using Member = std::vector<std::wstring>;
  static constexpr bool kHasDefault = false, kExported = true, kChild = false, kRequired = false, kPathForm = false;
  // A name's length word.
  static constexpr uint32_t kLeastNameBytes = 4;
  static bool Write(QuickArchive &a, const Member &names) {
    a.WriteLength(static_cast<uint32_t>(names.size()));
    for (const std::wstring &n : names) a.WriteWString(n);
    return true;
  }
  static bool Read(QuickArchive &a, Member &names) {
    const uint64_t overruns = a.OverrunCount();
    uint32_t n = 0;
    if (!a.ReadCount(n, kLeastNameBytes)) return false;
    for (uint32_t i = 0; i < n && a.OverrunCount() == overruns; ++i) {
      names.emplace_back();
      a.ReadWString(names.back());
    }
    return a.OverrunCount() == overruns;
  }
  static bool Equal(const Member &x, const Member &y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(),
                                              [](const auto &p, const auto &q) { return CompareNoCase(p, q) == 0; });
  }
  static void Reset(Member &names) { names.clear(); }
  static void Param(XMLAssetWriter &w, const char *name, const Member &names, const std::wstring &) {
    w.BeginListParam(name, "");
    for (const std::wstring &n : names) w.WriteStringEntry(n);
    w.EndListParam();
  }
};

namespace Field {
// A flagged child material (present flag, kind code, record).
inline constexpr OptionalMaterialKind OptionalMaterial{};
// A bare child material (kind code and record, no flag); nothing is stored
// while it is empty.
inline constexpr RequiredMaterialKind RequiredMaterial{};
inline constexpr RequiredBRDFKind RequiredBRDF{};
inline constexpr LayerListKind Layers{};
inline constexpr ChildListKind<RequiredMaterialKind> Materials{};
inline constexpr ObjectNamesKind ObjectNames{};
} // namespace Field

} // namespace TmkLumoCore
