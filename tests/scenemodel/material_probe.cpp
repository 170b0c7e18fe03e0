// Probe over the material records for the Python tests. Commands take a
// material kind code; those that read take one record as hex per stdin line.
//   new K                "<written> <hex>": the record of a new material
//   read K [NAME...]     "<read> <written> <hex>" per record: read into a new
//                        material named "Before" with the uuid
//                        "before-uuid", then its record; the NAMEs are
//                        entered in the scene collection first
//   roundtrip K          "<read> <equal> <identical> <hex>": read, write, read
//                        the written record into a second material, compare
//                        the two, write it again
//   prefixes K           how many proper prefixes of the record read
//   mutate K SEED N      "<read> <failed>" over N copies of the record with
//                        one byte changed each
//   xml K                the asset document of a new material, or of the one
//                        record on stdin read into one
//   tree                 the record of the test tree (material_tree.h) as
//                        hex, then "<read> <identical>": that record read
//                        and written again in this process, whose scene
//                        collection holds the material the tree refers to
//   tree-xml             the asset document of the tree's angle blend
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/materials/material_factory.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/material_tree.h"
#include "tests/scenemodel/probe_hex.h"

using namespace TmkLumoCore;

namespace {

bool Read(BaseMaterial &m, const std::string &bytes, size_t size) {
  QuickArchive a(bytes.data(), static_cast<unsigned>(size));
  return m.Deserialize(a);
}

// "<written> <hex>".
std::string Record(BaseMaterial &m) {
  QuickArchive a(1);
  const bool written = m.Serialize(a);
  return std::to_string(written) + " " + Hex(a);
}

std::string Document(BaseMaterial &m) {
  std::wostringstream text;
  XMLAssetWriter writer(text);
  writer.WriteAssetsStart();
  writer.IncreaseDepth();
  m.WriteXML(writer, L"/scene");
  writer.DecreaseDepth();
  writer.WriteAssetsEnd();
  return WideToUtf8(text.str());
}

int Lines(const std::string &command, int kind, int argc, char **argv) {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string bytes = Unhex(line);
    auto m = CreateMaterial(kind);
    if (command == "read") {
      m->name = L"Before";
      m->uuid = L"before-uuid";
      const bool ok = Read(*m, bytes, bytes.size());
      std::cout << ok << " " << Record(*m) << "\n";
    } else if (command == "roundtrip") {
      const bool ok = Read(*m, bytes, bytes.size());
      QuickArchive first(1);
      m->Serialize(first);
      auto second = CreateMaterial(kind);
      QuickArchive again(first);
      const bool ok2 = second->Deserialize(again);
      QuickArchive rewritten(1);
      second->Serialize(rewritten);
      std::cout << (ok && ok2) << " " << m->IsEqual(second) << " " << (Hex(rewritten) == Hex(first)) << " "
                << Hex(first) << "\n";
    } else if (command == "prefixes") {
      int passed = 0;
      for (size_t n = 0; n < bytes.size(); ++n) passed += Read(*CreateMaterial(kind), bytes, n);
      std::cout << passed << "\n";
    } else if (command == "mutate" && argc == 5) {
      std::mt19937 random(static_cast<unsigned>(std::stoul(argv[3])));
      const int count = std::stoi(argv[4]);
      int read = 0;
      for (int i = 0; i < count; ++i) {
        std::string changed = bytes;
        const size_t at = random() % changed.size();
        changed[at] = static_cast<char>(changed[at] ^ (1 + random() % 255));
        read += Read(*CreateMaterial(kind), changed, changed.size());
      }
      std::cout << read << " " << count - read << "\n";
    } else {
      return 2;
    }
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "tree" || command == "tree-xml") {
    materialtree::Tree tree = materialtree::Build();
    if (command == "tree-xml") {
      std::cout << Document(*tree.blend);
      return 0;
    }
    QuickArchive a(1);
    if (!tree.root->Serialize(a)) return 4;
    const std::string bytes = Written(a);
    auto back = CreateMaterial(MaterialKind::Multi);
    const bool read = Read(*back, bytes, bytes.size());
    QuickArchive again(1);
    back->Serialize(again);
    std::cout << Hex(a) << "\n" << read << " " << (Written(again) == bytes) << "\n";
    return 0;
  }
  if (argc < 3) return 2;
  const int kind = std::stoi(argv[2]);
  if (!CreateMaterial(kind)) return 3;
  if (command == "new") {
    std::cout << Record(*CreateMaterial(kind)) << "\n";
    return 0;
  }
  if (command == "xml") {
    auto m = CreateMaterial(kind);
    std::string line;
    std::getline(std::cin, line);
    const std::string bytes = Unhex(line);
    if (!bytes.empty() && !Read(*m, bytes, bytes.size())) return 4;
    std::cout << Document(*m);
    return 0;
  }
  if (command == "read")
    for (int i = 3; i < argc; ++i)
      SceneMaterials::GetInstance()->AddMaterial(materialtree::Named<MaterialMulti>(Utf8OrAnsiToWide(argv[i])));
  return Lines(command, kind, argc, argv);
}
