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
//   collection           "<read> <count> <hex>": the one collection record on
//                        stdin read into the emptied scene collection, then
//                        the collection's record
//   layout NAME          the material document of a layout case (below)
//   kelmat-write PATH N  "<written>": a material file of the first N
//                        materials of the library below
//   kelmat-read PATH     "<read> <count> <names> <equal>": the file read into
//                        a library holding "Kept"; names joined by "|",
//                        equal: each material equals the library's
//   kelmat-xml PATH      the file's XML text
//   kelmat-mode PATH     "text" or "binary": the mode to open the file with
// With --serve alone, the commands come from stdin (tests/support/probe_server.h);
// those that leave the scene collection and the default sun alone run in the
// server itself.
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/files/kelmat_file.h"
#include "scenemodel/materials/material_asset_layouts.h"
#include "scenemodel/materials/material_factory.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/material_tree.h"
#include "tests/scenemodel/probe_hex.h"
#include "tests/scenemodel/probe_state.h"
#include "tests/support/probe_server.h"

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

// Materials for the layouts and the material file.

using materialtree::Layered;
using materialtree::Named;

std::shared_ptr<BaseMaterial> BumpChain() {
  auto displaced = Named<MaterialDisplaced>(L"Disp");
  displaced->base_mtl = Layered(L"Inner", {BRDFKind::Diffuse, BRDFKind::Mirror});
  displaced->displace_tex = materialtree::Noise();
  displaced->displace_shift = 0.25f;
  displaced->displace_max_subdivs = 64;
  auto bump = Named<MaterialBump>(L"A&B <1>");
  bump->base_mtl = displaced;
  bump->bump_tex = CreateBitmapTextureForFile(L"C:\\maps\\bump & dent.png");
  bump->bump_tex_mult = 0.5f;
  return bump;
}

std::vector<std::shared_ptr<BaseMaterial>> Library() {
  auto brick = Layered(L"Brick", {BRDFKind::Diffuse});
  std::static_pointer_cast<Diffuse_BRDF>(brick->layers[0])->color = LUtils::Color(0.75f, 0.25f, 0.5f);
  return {brick, BumpChain()};
}

// Every wrapper kind of the flattened asset twice over, outermost first.
std::shared_ptr<BaseMaterial> AllGroups() {
  auto inner = Named<MaterialBump>(L"Inner bump");
  inner->base_mtl = Layered(L"First", {BRDFKind::Diffuse});
  inner->bump_tex_mult = 0.75f;
  auto outer = Named<MaterialBump>(L"Outer bump");
  outer->base_mtl = inner;
  outer->bump_tex_mult = 0.25f;
  auto displaced = Named<MaterialDisplaced>(L"Disp");
  displaced->base_mtl = outer;
  auto environment = Named<MaterialOverrideEnvironment>(L"Env");
  environment->base_mtl = displaced;
  environment->reflect_tex = materialtree::Noise();
  environment->bg_tex_mult = 2.0f;
  environment->gi_tex_mult = 3.0f;
  auto exclusion = Named<MaterialObjectExclusion>(L"Exclude");
  exclusion->base_mtl = environment;
  exclusion->mode = 2;
  exclusion->objects = {L"Door"};
  auto alpha = Named<MaterialAlphaContribution>(L"Alpha");
  alpha->base_mtl = exclusion;
  alpha->alpha = 0.5f;
  auto blend = Named<MaterialAngleBlend>(L"Groups");
  blend->mtl_one = alpha;
  blend->mtl_two = Layered(L"Second", {BRDFKind::Glass});
  return blend;
}

std::shared_ptr<BaseMaterial> LayoutCase(const std::string &name) {
  if (name == "single") {
    auto m = Named<MaterialSingleBRDF>(L"Single");
    m->brdf = CreateBRDF(BRDFKind::Glass);
    return m;
  }
  if (name == "multi") {
    auto m = Named<MaterialMulti>(L"Multi");
    m->materials = {Layered(L"Sub", {BRDFKind::Diffuse})};
    return m;
  }
  if (name == "instance") return std::make_shared<MaterialInstance>(Layered(L"Target", {BRDFKind::Diffuse}));
  if (name == "layered") return Layered(L"Bare", {BRDFKind::Diffuse, BRDFKind::Phong});
  if (name == "chain") return BumpChain();
  if (name == "groups") return std::static_pointer_cast<MaterialAngleBlend>(AllGroups())->mtl_one;
  if (name == "blend-twice") {
    auto m = Named<MaterialAngleBlend>(L"Twice");
    m->mtl_one = m->mtl_two = Layered(L"Same", {BRDFKind::Diffuse});
    return m;
  }
  if (name == "two-sided-no-back") {
    auto m = Named<Material2Sided>(L"Sides");
    m->front = Layered(L"Front", {BRDFKind::Diffuse});
    m->translucency = LUtils::Color(0.25f, 0.5f, 0.75f);
    m->force_1sided = true;
    return m;
  }
  if (name == "toon-empty") return Named<MaterialToon>(L"Toon");
  if (name == "toon-over-two-sided") {
    auto sides = Named<Material2Sided>(L"Sides");
    sides->front = Layered(L"F", {BRDFKind::Diffuse});
    sides->back = Layered(L"B", {BRDFKind::Glass});
    auto m = Named<MaterialToon>(L"Toon");
    m->base_mtl = sides;
    m->width_tex = materialtree::Noise();
    m->color = LUtils::Color(1.0f, 0.0f, 0.0f);
    return m;
  }
  if (name == "reference-without-uuid") {
    auto held = Named<MaterialReference>(L"Ref");
    held->ref_material = Layered(L"Held", {BRDFKind::Diffuse});
    auto m = Named<MaterialSkp2Sided>(L"Host sides");
    m->front = held;
    m->back = Layered(L"Back", {BRDFKind::Diffuse});
    return m;
  }
  return nullptr;
}

int KelMat(const std::string &command, const std::string &path, int count) {
  const std::wstring file = Utf8OrAnsiToWide(path);
  const std::vector<std::shared_ptr<BaseMaterial>> library = Library();
  if (command == "kelmat-write") {
    KelMatFile out;
    for (int i = 0; i < count && i < int(library.size()); ++i) out.AddMaterial(library[size_t(i)]);
    std::cout << out.WriteToFile(file) << "\n";
    return 0;
  }
  if (command == "kelmat-xml") {
    std::cout << WideToUtf8(KelMatFile::GetXml(file));
    return 0;
  }
  if (command == "kelmat-mode") {
    const int mode = KelMatFile::GetOpenMode(file);
    std::cout << (mode == int(std::ios::in)                      ? "text"
                  : mode == int(std::ios::in | std::ios::binary) ? "binary"
                                                                 : "?")
              << "\n";
    return 0;
  }
  KelMatFile in;
  in.AddMaterial(Layered(L"Kept", {}));
  const bool read = in.ReadFromFile(file);
  std::vector<std::wstring> names;
  in.GetMaterialNames(names);
  std::wstring joined;
  bool equal = in.GetMaterialCount() <= library.size();
  for (unsigned i = 0; i < in.GetMaterialCount(); ++i) {
    std::shared_ptr<BaseMaterial> m;
    in.GetMaterial(i, m);
    equal = equal && m->IsEqual(library[i]);
    joined += (i ? L"|" : L"") + names[i];
  }
  std::cout << read << " " << in.GetMaterialCount() << " " << WideToUtf8(joined) << " " << equal << "\n";
  return 0;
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

int Probe(int argc, char **argv) {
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
  if (command == "collection") {
    std::string line;
    std::getline(std::cin, line);
    const std::string bytes = Unhex(line);
    auto scene = SceneMaterials::GetInstance();
    scene->Clear();
    QuickArchive in(bytes.data(), static_cast<unsigned>(bytes.size()));
    const bool read = scene->Deserialize(in);
    QuickArchive out(1);
    scene->Serialize(out);
    std::cout << read << " " << scene->Count() << " " << Hex(out) << "\n";
    return 0;
  }
  if (command == "layout" && argc == 3) {
    const auto m = LayoutCase(argv[2]);
    if (!m) return 3;
    std::cout << WideToUtf8(MaterialToXmlText(m));
    return 0;
  }
  if (command.rfind("kelmat-", 0) == 0 && argc >= 3) return KelMat(command, argv[2], argc > 3 ? std::stoi(argv[3]) : 1);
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

// Not the commands that fill or empty the scene collection (tree, collection,
// read with names), nor mutate, whose changed bytes may make any record of a
// texture, the sky's among them, which takes over the default sun it reads.
// Nor prefixes: its thousands of trees would leave the server's heap large,
// and every later child's leak check walks all of it.
bool Here(int argc, char **argv) {
  const std::string command = argv[1] ? argv[1] : "";
  return command == "new" || command == "xml" || command == "layout" || command == "roundtrip" ||
         (command == "read" && argc == 3) || command.rfind("kelmat-", 0) == 0;
}

} // namespace

int main(int argc, char **argv) { return probeserver::Main(argc, argv, Probe, Here, probestate::Unchanged()); }
