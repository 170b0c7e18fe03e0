// Fuzz harness: the scene model's binary records (textures, UVW generators,
// bitmaps, BRDF layers, lights). A record read whole is written again, as a
// record and as its XML asset, and that record must read back.
// Input: family byte (0 texture, 1 UVW, 2 bitmap, 3 BRDF, 4 light), kind
// byte, mode byte, then
//   mode 0: the record's bytes;
//   mode 1: patches of 3 bytes (u16 offset, xor value) applied to the record
//           a new object of that kind writes, so that damaged records near
//           the valid ones are easy to reach.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/bitmaps/bitmap_factory.h"
#include "scenemodel/brdfs/brdf_factory.h"
#include "scenemodel/lights/light_family.h"
#include "scenemodel/records/serializable.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/uvw_factory.h"
#include "scenemodel/xml/xml_asset_writer.h"

using namespace TmkLumoCore;

namespace {

struct FuzzedRecord {
  std::shared_ptr<TormakSerializable> record;
  TormakXMLSerializable *asset = nullptr;
};

template <class T> FuzzedRecord fuzzedRecordOf(const std::shared_ptr<T> &p) { return {p, p.get()}; }

FuzzedRecord newFuzzedRecord(int family, int kind) {
  switch (family % 5) {
  case 0: return fuzzedRecordOf(CreateTexture(kind));
  case 1: return fuzzedRecordOf(CreateUVWGen(kind));
  case 2: return fuzzedRecordOf(CreateBitmap(kind));
  case 3: return fuzzedRecordOf(CreateBRDF(kind));
  default: return fuzzedRecordOf(CreateLight(kind));
  }
}

// The bytes r writes, as far as it got; whole tells whether it wrote all
// (a record without a child it needs stops there).
std::string writtenRecord(TormakSerializable &r, bool &whole) {
  QuickArchive a(1);
  whole = r.Serialize(a);
  std::string bytes(a.WritePosition(), '\0');
  a.SetReadPosition(0);
  a.ReadBytes(reinterpret_cast<unsigned char *>(&bytes[0]), unsigned(bytes.size()));
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const int family = data[0], kind = data[1];
  FuzzedRecord target = newFuzzedRecord(family, kind);
  if (!target.record) return 0;
  std::string bytes;
  if (data[2] & 1) {
    FuzzedRecord model = newFuzzedRecord(family, kind);
    bool whole = false;
    bytes = writtenRecord(*model.record, whole);
    for (size_t i = 3; i + 3 <= size && !bytes.empty(); i += 3)
      bytes[(data[i] | (data[i + 1] << 8)) % bytes.size()] ^= char(data[i + 2]);
  } else {
    bytes.assign(reinterpret_cast<const char *>(data + 3), size - 3);
  }
  QuickArchive in(bytes.data(), unsigned(bytes.size()));
  if (!target.record->Deserialize(in)) return 0;
  // What was read whole and written whole again reads back.
  bool whole = false;
  const std::string again = writtenRecord(*target.record, whole);
  FuzzedRecord back = newFuzzedRecord(family, kind);
  QuickArchive reread(again.data(), unsigned(again.size()));
  if (whole && !back.record->Deserialize(reread)) std::abort();
  std::wostringstream text;
  XMLAssetWriter writer(text);
  try {
    writer.WriteAssetsStart();
    target.asset->WriteXML(writer, L"/fuzz");
    writer.WriteAssetsEnd();
  } catch (int) {
    // A reference of no known family: the writer's documented refusal.
  }
  return 0;
}
