// Every record kind's field table against the operations built from it: the
// table is well formed, a change of any one field shows in IsEqual (unless
// the field is not compared) and in the record, reads back, and goes away
// with Reset; the asset holds the table's parameters in the table's order.
#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/glossy_brdf.h"
#include "scenemodel/brdfs/light_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/lights/ies_light.h"
#include "scenemodel/lights/maya_direct_light.h"
#include "scenemodel/lights/omni_light.h"
#include "scenemodel/lights/rectangle_light.h"
#include "scenemodel/lights/sphere_light.h"
#include "scenemodel/lights/spot_light.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/bulge_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/cloth_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/ramp_texture.h"
#include "scenemodel/textures/sky_texture.h"
#include "scenemodel/textures/uvw_texture.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "scenemodel/uvw/gen_environment_uvw.h"
#include "scenemodel/uvw/gen_object_uvw.h"
#include "scenemodel/uvw/gen_planar_world_uvw.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/archive_bytes.h"

using namespace TmkLumoCore;

namespace {

// A material kind made of a table: one field and the base record.
class TableMaterial : public TableRecord<TableMaterial, BaseMaterial> {
public:
  // value has no initializer of its own, so the constructor resets the record before anything
  // reads it.
  TableMaterial() { Reset(); }
  bool Serialize(QuickArchive &a) override { return WriteRecord(a, MakeVersion(0, 1), *this); }
  bool Deserialize(QuickArchive &a) override { return ReadRecord(a, *this, 1); }
  int GetKind() const override { return 0; }
  void Reset() override {
    ResetBase();
    ResetFields(*this);
  }
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override { return Clone(); }

  int32_t value;
  // The table as code: a visitor is called once per entry, in this order, with the kind, a
  // reference to the member and any options. Inspecting, changing and completing a record all run
  // through this one method, and the base class part is handed over like a member.
  template <class V> void fields(V &v) {
    v(Field::Int, value, 4);
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
  }
};

// What a table says of one entry.
struct TableEntryFacts {
  std::string name;
  // Position among the asset's parameters, counted from 1; 0 means that no place is given.
  int place;
  // compared says whether IsEqual looks at the field, and stored whether the record would hold it
  // in its present state.
  bool compared, baseRecord, stored;
};

class TableInspector {
public:
  // Options arrive as a trailing pack, which EntryOptionsOf turns into one value. onlyWith.Holds()
  // is asked during the visit, so stored describes the record at that moment and must be asked
  // again after a change.
  template <class K, class T, class... A> void operator()(const K &, T &, const A &...args) {
    const field_detail::EntryOptions e = field_detail::EntryOptionsOf<K>(args...);
    entries.push_back(
        {e.name ? e.name : "", e.place, e.compared, std::is_same_v<K, BaseRecordKind>, e.onlyWith.Holds()});
  }
  template <class T> void param(const char *name, const T &, int place = 0) { params.push_back({name, place}); }
  std::vector<TableEntryFacts> entries;
  // Extra asset parameters, which are no fields.
  std::vector<std::pair<std::string, int>> params;
};

template <class R> TableInspector InspectTable(R &record) {
  TableInspector inspect;
  record.fields(inspect);
  return inspect;
}

// Every asset parameter of the table: (place, name), in table order.
template <class R> std::vector<std::pair<int, std::string>> TableAssetEntries(R &record) {
  const TableInspector facts = InspectTable(record);
  std::vector<std::pair<int, std::string>> out;
  for (const TableEntryFacts &e : facts.entries)
    if (!e.name.empty()) out.push_back({e.place, e.name});
  // The extra parameters go after all named fields, wherever the table gives them, so among equal
  // places they sort last.
  for (const auto &p : facts.params) out.push_back({p.second, p.first});
  return out;
}

// Changes the entry at `target` (table order, extra parameters not counted).
class TableMutator {
public:
  // One object serves one walk over a table: next_ counts the entries seen and is not set back, so
  // a second walk would no longer meet a target already passed.
  explicit TableMutator(size_t target) : target_(target) {}
  template <class K, class T, class... A> void operator()(const K &, T &member, const A &...) {
    // Each entry advances the counter, but only the target is changed; the member's type selects
    // the Change overload.
    if (next_++ == target_) Change(member);
  }
  template <class T> void param(const char *, const T &, int = 0) {}

private:
  // Adds to the old value instead of assigning one, so the result differs without knowing the
  // default, as long as the old value is not so large that the sum rounds back to it.
  static void Change(float &v) { v += 1.5f; }
  static void Change(int32_t &v) { v += 7; }
  static void Change(uint32_t &v) { v += 7; }
  static void Change(bool &v) { v = !v; }
  // Compound values change in a component other than the first, so a comparison or a write that
  // handles only the first is caught.
  static void Change(LUtils::Color &c) { c.g += 0.5f; }
  static void Change(LUtils::AColor &c) { c.alpha += 0.5f; }
  static void Change(LUtils::Vector &v) { v.y += 1.0f; }
  static void Change(LUtils::Matrix &m) { m.f[1].z += 1.0f; }
  static void Change(LUtils::Transform &t) { t.offs.z += 1.0f; }
  static void Change(std::wstring &s) { s += L"x"; }
  static void Change(TransformComponents &t) { t.y_scale += 1.0f; }
  // The key at time 0, which Reset sets back (keys at other times stay).
  static void Change(AnimatedTransform &t) { t.SetKey(LUtils::Transform(0), 0.0); }
  static void Change(Base_BRDF &b) { b.name += L"x"; }
  static void Change(BaseMaterial &m) { m.uuid += L"x"; }
  // Assigns a new child and leaves the old one alone: a copied record may point to the same child
  // as its original, and editing it there would change both.
  static void Change(std::shared_ptr<BaseTexture> &t) {
    t = std::make_shared<AColorTexture>(LUtils::AColor(0.25f, 0.5f, 0.75f, 1.0f));
  }
  static void Change(std::shared_ptr<BaseUVW> &u) {
    auto g = std::make_shared<GenChannelUVW>();
    g->uvw_channel = 7;
    u = g;
  }
  static void Change(std::shared_ptr<BaseBitmap> &b) {
    auto buffer = std::make_shared<BitmapBuffer>();
    buffer->file = L"changed.png";
    b = buffer;
  }
  static void Change(std::shared_ptr<BaseLight> &l) { l = std::make_shared<SunLight>(); }

  size_t target_, next_ = 0;
};

// Gives every empty required child a new default one, so the record can be written.
class TableCompleter {
public:
  template <class T> void param(const char *, const T &, int = 0) {}
  template <class K, class T, class... A> void operator()(const K &, T &member, const A &...) {
    // The test is made at compile time because the body needs a pointer member: a float entry has
    // no NewChild overload, and a plain if would not compile. A child already present is kept.
    if constexpr (K::kRequired) {
      if (!member) member = NewChild(member);
    }
  }

private:
  static std::shared_ptr<BaseTexture> NewChild(const std::shared_ptr<BaseTexture> &) {
    return std::make_shared<AColorTexture>();
  }
  static std::shared_ptr<BaseUVW> NewChild(const std::shared_ptr<BaseUVW> &) {
    return std::make_shared<GenChannelUVW>();
  }
  static std::shared_ptr<BaseBitmap> NewChild(const std::shared_ptr<BaseBitmap> &) {
    return std::make_shared<BitmapBuffer>();
  }
};

template <class R> void CompleteChildren(R &record) {
  TableCompleter complete;
  record.fields(complete);
}

// Records whose Reset draws a fresh id take back the other's.
template <class R> void KeepTableIdentity(R &, const R &) {}
// For these two types the plain overloads win over the template above. They must stand before
// TableKindOf, whose call finds what is declared ahead of it.
void KeepTableIdentity(SunLight &r, const SunLight &from) { r.id = from.id; }
void KeepTableIdentity(SkyTexture &r, const SkyTexture &from) { r.id = from.id; }

// The parameter names of the last asset of the record's document (its own;
// children's assets come first).
std::vector<std::string> OwnAssetParameterNames(const std::wstring &document) {
  const std::string xml = WideToUtf8(document);
  std::vector<std::string> names;
  // Searching from the end skips the children's assets; a document without an asset gives no
  // names.
  const size_t own = xml.rfind("<Asset ");
  if (own == std::string::npos) return names;
  static const std::regex parameter("<parameter type=\"[^\"]*\" name=\"([^\"]*)\"");
  // A named string, because the regex iterators point into it during the loop.
  const std::string tail = xml.substr(own);
  for (std::sregex_iterator it(tail.begin(), tail.end(), parameter), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// What the checks below do to a record of one kind, behind plain function
// pointers: the checks are compiled once, not once per kind.
struct RecordTableKind {
  // The pointers are to void, so a record may be passed only to the function table of the kind
  // that made it. The shared_ptr still destroys it as its real type, which make_shared knew.
  std::shared_ptr<void> (*make)();
  std::shared_ptr<void> (*copy)(const void *record);
  std::vector<TableEntryFacts> (*entries)(void *record);
  std::vector<std::pair<int, std::string>> (*assetEntries)(void *record);
  void (*complete)(void *record);
  std::wstring (*document)(void *record);
  void (*mutate)(void *record, size_t entry);
  // a->IsEqual(b)
  bool (*isEqual)(const std::shared_ptr<void> &a, const std::shared_ptr<void> &b);
  bool (*serialize)(void *record, std::vector<unsigned char> &bytes);
  bool (*deserialize)(void *record, const std::vector<unsigned char> &bytes);
  // Reset, then what Reset leaves out: the required children and the id.
  void (*resetLike)(void *record, const void *from);
};

template <class R> const RecordTableKind &TableKindOf() {
  // One static table per kind, so its address stays good while the tests run and they may keep a
  // pointer to it. The lambdas fill the struct by position and must follow its member order;
  // having no captures, they convert to plain function pointers.
  static const RecordTableKind kind = {
      [] { return std::shared_ptr<void>(std::make_shared<R>()); },
      [](const void *r) { return std::shared_ptr<void>(std::make_shared<R>(*static_cast<const R *>(r))); },
      [](void *r) { return InspectTable(*static_cast<R *>(r)).entries; },
      [](void *r) { return TableAssetEntries(*static_cast<R *>(r)); },
      [](void *r) { CompleteChildren(*static_cast<R *>(r)); },
      [](void *r) {
        std::wostringstream text;
        XMLAssetWriter writer(text);
        static_cast<R *>(r)->WriteXML(writer, L"/M");
        return text.str();
      },
      [](void *r, size_t entry) {
        TableMutator mutate(entry);
        static_cast<R *>(r)->fields(mutate);
      },
      [](const std::shared_ptr<void> &a, const std::shared_ptr<void> &b) {
        return std::static_pointer_cast<R>(a)->IsEqual(std::static_pointer_cast<R>(b));
      },
      [](void *r, std::vector<unsigned char> &bytes) {
        QuickArchive a(1);
        const bool written = static_cast<R *>(r)->Serialize(a);
        bytes = WrittenBytes(a);
        return written;
      },
      [](void *r, const std::vector<unsigned char> &bytes) {
        QuickArchive archive(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(bytes.size()));
        return static_cast<R *>(r)->Deserialize(archive);
      },
      [](void *r, const void *from) {
        R &record = *static_cast<R *>(r);
        record.Reset();
        CompleteChildren(record);
        KeepTableIdentity(record, *static_cast<const R *>(from));
      },
  };
  return kind;
}

std::vector<unsigned char> TableRecordBytes(const RecordTableKind &kind, void *record) {
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(kind.serialize(record, bytes));
  return bytes;
}

void AssetNamesAreUniqueAndPlacesAllOrNone(const RecordTableKind &kind) {
  const std::shared_ptr<void> record = kind.make();
  std::set<std::string> names;
  std::vector<int> places;
  for (const auto &[place, name] : kind.assetEntries(record.get())) {
    EXPECT_TRUE(names.insert(name).second) << name;
    places.push_back(place);
  }
  std::sort(places.begin(), places.end());
  // Sorted places must run 1, 2, 3 and on, or be all 0. Places 1 and 3 fail at index 1, where 2 is
  // wanted; 0, 1, 2 starts with 0 and fails because its last is not 0.
  if (!places.empty() && places.front() != 0)
    for (size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], static_cast<int>(i + 1));
  else EXPECT_TRUE(places.empty() || places.back() == 0) << "some parameters have a place, others none";
}

void AssetHoldsTheTableParametersInOrder(const RecordTableKind &kind) {
  const std::shared_ptr<void> record = kind.make();
  kind.complete(record.get());
  auto table = kind.assetEntries(record.get());
  // A stable sort keeps table order among equal places, so a table with all places 0 is unchanged,
  // while places 2 and 1 for a and b give b, a.
  std::stable_sort(table.begin(), table.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<std::string> want;
  for (const auto &t : table) want.push_back(t.second);
  EXPECT_EQ(OwnAssetParameterNames(kind.document(record.get())), want);
}

void EachFieldShowsInEqualityAndRecordAndReadsBackAndResets(const RecordTableKind &kind) {
  const std::shared_ptr<void> base = kind.make();
  kind.complete(base.get());
  const std::vector<unsigned char> baseBytes = TableRecordBytes(kind, base.get());
  const std::vector<TableEntryFacts> facts = kind.entries(base.get());
  for (size_t i = 0; i < facts.size(); ++i) {
    const TableEntryFacts &e = facts[i];
    SCOPED_TRACE("entry " + std::to_string(i) + (e.name.empty() ? "" : " (" + e.name + ")"));
    const std::shared_ptr<void> changed = kind.copy(base.get());
    kind.mutate(changed.get(), i);
    // A change inside the base record must leave the two records equal, and so must a change to a
    // field marked as not compared. Both directions are tried, since IsEqual then runs on the
    // other object.
    const bool compared = e.compared && !e.baseRecord;
    EXPECT_EQ(kind.isEqual(base, changed), !compared);
    EXPECT_EQ(kind.isEqual(changed, base), !compared);

    // A field stored only alongside an absent child leaves the record as it was.
    const bool stored = kind.entries(changed.get())[i].stored;
    const std::vector<unsigned char> bytes = TableRecordBytes(kind, changed.get());
    // Works both ways: a stored field has to alter the bytes, and one that is not stored must
    // leave them identical.
    EXPECT_EQ(bytes != baseBytes, stored);
    if (stored) {
      const std::shared_ptr<void> back = kind.make();
      EXPECT_TRUE(kind.deserialize(back.get(), bytes));
      EXPECT_TRUE(kind.isEqual(back, changed));
      // The bytes also cover what IsEqual does not look at, such as the base record's texts and
      // fields not compared.
      EXPECT_EQ(TableRecordBytes(kind, back.get()), bytes);
    }

    // A plain Reset would leave required children empty and give suns and skies another id, and
    // the records would differ even though the changed field went back.
    kind.resetLike(changed.get(), base.get());
    EXPECT_TRUE(kind.isEqual(changed, base));
  }
}

class RecordTableTest : public ::testing::Test {
public:
  using Check = void (*)(const RecordTableKind &);
  RecordTableTest(const RecordTableKind &kind, Check check) : kind_(kind), check_(check) {}

protected:
  void SetUp() override {
    // The scene collection and the default sun are shared by the whole process. Without this
    // common start, what a record writes or reads could depend on the tests run before.
    SceneMaterials::GetInstance()->Clear();
    *DefaultSunLight = SunLight(kDefaultSunName, kDefaultSunId);
  }
  void TestBody() override { check_(kind_); }

private:
  const RecordTableKind &kind_;
  Check check_;
};

// Each kind gets the suite "RecordTableTest/<index>" with its type named, as
// a typed suite would, so every kind's checks stay tests of their own.
template <class... R> struct RecordTableKinds {
  static bool Register() {
    // Expands the type list into one pair per kind, so a kind's position in the list becomes its
    // suite number.
    const std::pair<const RecordTableKind *, std::string> kinds[] = {
        {&TableKindOf<R>(), ::testing::internal::GetTypeName<R>()}...};
    const std::pair<const char *, RecordTableTest::Check> checks[] = {
        {"AssetNamesAreUniqueAndPlacesAllOrNone", AssetNamesAreUniqueAndPlacesAllOrNone},
        {"AssetHoldsTheTableParametersInOrder", AssetHoldsTheTableParametersInOrder},
        {"EachFieldShowsInEqualityAndRecordAndReadsBackAndResets",
         EachFieldShowsInEqualityAndRecordAndReadsBackAndResets},
    };
    for (size_t k = 0; k < sizeof...(R); ++k)
      for (const auto &[name, check] : checks) {
        // Values for the factory lambda to copy: it runs long after these local arrays are gone,
        // and check is a structured binding, which C++17 does not let a lambda capture.
        const RecordTableKind *kind = kinds[k].first;
        const RecordTableTest::Check run = check;
        ::testing::RegisterTest(("RecordTableTest/" + std::to_string(k)).c_str(), name, kinds[k].second.c_str(),
                                nullptr, __FILE__, __LINE__,
                                [kind, run]() -> ::testing::Test * { return new RecordTableTest(*kind, run); });
      }
    return true;
  }
};

// Initializing this constant runs Register, ahead of the run of the tests. The list order fixes
// the suite numbers: Glass_BRDF is 0 and TableMaterial 31, and a kind put in the middle renumbers
// those after it.
const bool kRecordTableTestsRegistered =
    RecordTableKinds<Glass_BRDF, Diffuse_BRDF, Blinn_BRDF, Phong_BRDF, Mirror_BRDF, Light_BRDF, BitmapTexture,
                     FresnelTexture, UVWTexture, NoiseTexture, CheckerTexture, AColorTexture, GridTexture, ClothTexture,
                     BulgeTexture, InvertTexture, BlendTexture, RampTexture, SkyTexture, GenPlanarWorldUVW,
                     GenObjectUVW, GenEnvironmentUVW, GenChannelUVW, BitmapBuffer, MayaDirectLight, OmniLight,
                     RectangleLight, SpotLight, SunLight, IESLight, SphereLight, TableMaterial>::Register();

} // namespace
