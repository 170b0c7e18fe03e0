// Probe over the BRDF layer records for the Python tests. Commands take the
// layer kind code as argument; those that read records take one record as hex
// per stdin line and print one line per record:
//   new K          the record of a new layer, as hex
//   read K         "<1|0> <hex>": Deserialize into a new layer, then its record
//   roundtrip K    "<read> <equal> <identical> <hex>": read, write, read the
//                  written record into a second layer, compare, write again
//   prefixes K     how many proper prefixes of the record read successfully
//   xml K          the asset document of a new layer, or of the one record
//                  read, written twice, the two documents split by "----"
// With --serve alone, the commands come from stdin (tests/support/probe_server.h)
// and run in the server itself: none of them changes the process.
#include <iostream>
#include <sstream>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/brdfs/brdf_factory.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/probe_hex.h"
#include "tests/scenemodel/probe_state.h"
#include "tests/support/probe_server.h"

using namespace TmkLumoCore;

namespace {

bool Read(Base_BRDF &layer, const std::string &bytes, size_t size) {
  QuickArchive a(bytes.data(), static_cast<unsigned>(size));
  return layer.Deserialize(a);
}

std::string Record(Base_BRDF &layer) {
  QuickArchive a(1);
  layer.Serialize(a);
  return Hex(a);
}

std::string Document(Base_BRDF &layer) {
  std::wostringstream text;
  XMLAssetWriter writer(text);
  writer.WriteAssetsStart();
  writer.IncreaseDepth();
  layer.WriteXML(writer, L"/M");
  writer.DecreaseDepth();
  writer.WriteAssetsEnd();
  return WideToUtf8(text.str());
}

int Probe(int argc, char **argv) {
  if (argc != 3) return 2;
  const std::string command = argv[1];
  const int kind = std::stoi(argv[2]);
  auto layer = CreateBRDF(kind);
  if (!layer) return 3;
  if (command == "new") {
    std::cout << Record(*layer) << "\n";
    return 0;
  }
  std::string line;
  if (command == "xml") {
    std::getline(std::cin, line);
    const std::string bytes = Unhex(line);
    if (!bytes.empty() && !Read(*layer, bytes, bytes.size())) return 4;
    std::cout << Document(*layer) << "----\n" << Document(*layer);
    return 0;
  }
  while (std::getline(std::cin, line)) {
    const std::string bytes = Unhex(line);
    layer = CreateBRDF(kind);
    if (command == "read") {
      const bool ok = Read(*layer, bytes, bytes.size());
      std::cout << ok << " " << Record(*layer) << "\n";
    } else if (command == "roundtrip") {
      const bool ok = Read(*layer, bytes, bytes.size());
      QuickArchive first(1);
      layer->Serialize(first);
      auto second = CreateBRDF(kind);
      QuickArchive again(first);
      const bool ok2 = second->Deserialize(again);
      std::cout << (ok && ok2) << " " << layer->IsEqual(second) << " " << (Record(*second) == Hex(first)) << " "
                << Hex(first) << "\n";
    } else if (command == "prefixes") {
      int passed = 0;
      for (size_t n = 0; n < bytes.size(); ++n) passed += Read(*CreateBRDF(kind), bytes, n);
      std::cout << passed << "\n";
    } else {
      return 2;
    }
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) { return probeserver::Main(argc, argv, Probe, probeserver::AllHere(), probestate::Unchanged()); }
