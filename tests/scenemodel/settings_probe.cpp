// Probe over the camera, render view and render-settings records for the
// Python tests. The record is one of view, camera, frame, params, stamp, all.
//   default R     the record of a new object, as hex
//   filled R      the record of an object filled by settings_filler.h
//   read R        for each stdin line of hex: "<1|0> <hex>", the result of
//                 Deserialize into a new object, then that object's record
//   roundtrip R   "<read> <equal> <identical> <hex>": the filled object's
//                 record, read into a new object, compared, written again
//   xml R         the asset document of a new object, then "----", then that
//                 of a filled one
#include <iostream>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "tests/scenemodel/asset_document.h"
#include "tests/scenemodel/probe_hex.h"
#include "tests/scenemodel/settings_filler.h"

using namespace TmkLumoCore;
using settingsfill::SequenceFiller;

namespace {

template <class R> std::string Record(R &record) {
  QuickArchive a(1);
  record.Serialize(a);
  return Hex(a);
}

template <class R, class Fill> int Run(const std::string &command, Fill fill) {
  auto filled = [&] {
    R r;
    SequenceFiller f;
    fill(f, r);
    return r;
  };
  if (command == "default") {
    R r;
    std::cout << Record(r) << "\n";
  } else if (command == "filled") {
    R r = filled();
    std::cout << Record(r) << "\n";
  } else if (command == "read") {
    std::string line;
    while (std::getline(std::cin, line)) {
      const std::string bytes = Unhex(line);
      QuickArchive a(bytes.data(), static_cast<unsigned>(bytes.size()));
      R r;
      const bool ok = r.Deserialize(a);
      std::cout << ok << " " << Record(r) << "\n";
    }
  } else if (command == "roundtrip") {
    R first = filled();
    QuickArchive a(1);
    first.Serialize(a);
    R back;
    QuickArchive again(a);
    const bool ok = back.Deserialize(again);
    std::cout << ok << " " << (first == back) << " " << (Record(back) == Hex(a)) << " " << Hex(a) << "\n";
  } else if (command == "xml") {
    R fresh;
    R full = filled();
    std::cout << AssetDocument(fresh, L"/S") << "----\n" << AssetDocument(full, L"/S");
  } else {
    return 2;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  const std::string command = argv[1], record = argv[2];
  using namespace settingsfill;
  if (record == "view") return Run<RenderView>(command, FillRenderView);
  if (record == "camera") return Run<PhysicalCamera>(command, FillCamera);
  if (record == "frame")
    return Run<TormakFrameData>(command, [](SequenceFiller &f, TormakFrameData &d) { FillFrameData(f, d); });
  if (record == "params")
    return Run<TormakParams>(command, [](SequenceFiller &f, TormakParams &p) { FillParams(f, p); });
  if (record == "stamp")
    return Run<TormakVFBStampInfo>(command, [](SequenceFiller &f, TormakVFBStampInfo &s) { FillStamp(f, s); });
  if (record == "all") return Run<AllOptions>(command, FillAllOptions);
  return 3;
}
