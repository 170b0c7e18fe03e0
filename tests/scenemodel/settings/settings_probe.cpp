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
//   document D    the settings document of all-settings D, written under
//                 the empty url between BeginAssets and EndAssets: D is new,
//                 filled, or environment (new, with a bitmap texture as the
//                 background, its multiplier 2.5, image file "a&b<c>.png")
//   documents     for each stdin line of hex: "<1|0>", the result of
//                 reading the record into a new all-settings object, then
//                 that object's settings document as above, then "----"
//   kelopt-write D PATH   writes all-settings D (new, or long: file names
//                 that make the record longer than a block) as an options
//                 file; exit status 0 when written
//   kelopt-xml PATH       the options file's settings document
// With --serve alone, the commands come from stdin (tests/support/probe_server.h)
// and run in the server itself: none of them changes the process.
#include <iostream>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/settings/kel_opt_file.h"
#include "scenemodel/textures/texture_tree.h"
#include "tests/scenemodel/asset_document.h"
#include "tests/scenemodel/probe_hex.h"
#include "tests/scenemodel/probe_state.h"
#include "tests/scenemodel/settings_filler.h"
#include "tests/support/probe_server.h"

using namespace TmkLumoCore;
using settingsfill::SequenceFiller;

namespace {

// For each stdin line of hex: a new object, read from those bytes, and
// whether Deserialize succeeded.
template <class R, class F> void ReadEachStdinRecord(F done) {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string bytes = Unhex(line);
    QuickArchive a(bytes.data(), static_cast<unsigned>(bytes.size()));
    R r;
    const bool ok = r.Deserialize(a);
    done(r, ok);
  }
}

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
    ReadEachStdinRecord<R>([](R &r, bool ok) { std::cout << ok << " " << Record(r) << "\n"; });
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

// The all-settings records the document and options-file commands take.
bool ProbeOptions(const std::string &which, AllOptions &o) {
  if (which == "filled") {
    SequenceFiller f;
    settingsfill::FillAllOptions(f, o);
  } else if (which == "environment") {
    o.bg_tex = CreateBitmapTextureForFile(L"sky.png");
    o.bg_tex_mult = 2.5f;
    o.img_file = L"a&b<c>.png";
  } else if (which == "long") {
    for (std::wstring *name : {&o.img_file, &o.lmimg_file, &o.im_file}) *name = std::wstring(2047, L'n');
  } else if (which != "new") {
    return false;
  }
  return true;
}

int Options(int argc, char **argv) {
  const std::string command = argv[1];
  AllOptions o;
  if (command == "document" && argc == 3 && ProbeOptions(argv[2], o)) {
    std::cout << AssetDocument(o, L"");
    return 0;
  }
  if (command == "documents" && argc == 2) {
    ReadEachStdinRecord<AllOptions>([](AllOptions &read, bool ok) {
      std::cout << ok << "\n" << AssetDocument(read, L"") << "----\n";
    });
    return 0;
  }
  if (command == "kelopt-write" && argc == 4 && ProbeOptions(argv[2], o))
    return KelOptFile().Write(o, Utf8OrAnsiToWide(argv[3])) ? 0 : 1;
  if (command == "kelopt-xml" && argc == 3) {
    std::cout << WideToUtf8(KelOptFile::GetXml(Utf8OrAnsiToWide(argv[2])));
    return 0;
  }
  return 2;
}

int Probe(int argc, char **argv) {
  const std::string first = argc >= 2 ? argv[1] : "";
  if (first.compare(0, 6, "kelopt") == 0 || first.compare(0, 8, "document") == 0) return Options(argc, argv);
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

} // namespace

int main(int argc, char **argv) { return probeserver::Main(argc, argv, Probe, probeserver::AllHere(), probestate::Unchanged()); }
