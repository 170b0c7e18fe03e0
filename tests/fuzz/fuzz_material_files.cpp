// Fuzz harness: material files and the scene material collection's record.
// Input: a mode byte, then
//   mode 0: a material file. A file that does not read leaves the library
//           as it was; one that reads is turned into its XML documents and
//           written again, and what was written reads back as many
//           materials.
//   mode 1: a collection record, read into the process's collection. A
//           record that does not read leaves the collection's own record
//           byte for byte; one that reads has its tree walks, references
//           and assets run over it (materials may reach each other through
//           references there).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/files/kelmat_file.h"
#include "scenemodel/materials/material_asset_layouts.h"
#include "scenemodel/materials/material_files.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_tree_queries.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/xml/xml_asset_writer.h"

using namespace TmkLumoCore;

namespace {

std::string collectionRecord(SceneMaterials &scene) {
  QuickArchive a(1);
  scene.Serialize(a);
  std::string bytes(a.WritePosition(), '\0');
  a.SetReadPosition(0);
  if (!bytes.empty()) a.ReadBytes(reinterpret_cast<unsigned char *>(&bytes[0]), unsigned(bytes.size()));
  return bytes;
}

void fuzzMaterialFile(const std::string &bytes) {
  KelMatFile file;
  auto kept = std::make_shared<MaterialLayeredBRDF>();
  kept->name = L"Kept";
  file.AddMaterial(kept);
  std::istringstream in(bytes);
  if (!file.Read(in)) {
    std::shared_ptr<BaseMaterial> first;
    if (file.GetMaterialCount() != 1 || !file.GetMaterial(0, first) || first != kept) std::abort();
    return;
  }
  for (unsigned i = 0; i < file.GetMaterialCount(); ++i) {
    std::shared_ptr<BaseMaterial> m;
    file.GetMaterial(i, m);
    MaterialToXmlText(m);
  }
  std::ostringstream out;
  if (!file.Write(out)) return;
  KelMatFile back;
  std::istringstream again(out.str());
  if (!back.Read(again) || back.GetMaterialCount() != file.GetMaterialCount()) std::abort();
}

void fuzzCollection(const std::string &bytes) {
  const std::shared_ptr<SceneMaterials> scene = SceneMaterials::GetInstance();
  scene->Clear();
  auto kept = std::make_shared<MaterialLayeredBRDF>();
  kept->name = L"Kept";
  scene->AddMaterial(kept);
  const std::string before = collectionRecord(*scene);
  QuickArchive in(bytes.data(), unsigned(bytes.size()));
  if (!scene->Deserialize(in)) {
    if (collectionRecord(*scene) != before) std::abort();
    scene->Clear();
    return;
  }
  for (const auto &entry : scene->Names()) {
    for (int kind = 0; kind <= MaterialKind::Toon; ++kind) FindMaterialsOfKind(entry.second, kind);
    std::vector<std::wstring> files;
    CollectMaterialFiles(entry.second, files);
    MaterialToXmlText(entry.second);
  }
  for (const auto &entry : scene->Uuids()) SceneMaterials::FindReferencesTo(entry.first);
  std::wostringstream text;
  XMLAssetWriter writer(text);
  scene->WriteXML(writer);
  collectionRecord(*scene);
  scene->Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
  if (data[0] & 1) fuzzCollection(bytes);
  else fuzzMaterialFile(bytes);
  return 0;
}
