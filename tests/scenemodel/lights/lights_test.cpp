// Light records: factory and names, records of every kind (written, read
// back, older minors, damaged), comparison, and their XML assets.
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

#include "scenemodel/lights/ies_light.h"
#include "scenemodel/lights/light_family.h"
#include "scenemodel/lights/maya_direct_light.h"
#include "scenemodel/lights/omni_light.h"
#include "scenemodel/lights/rectangle_light.h"
#include "scenemodel/lights/sphere_light.h"
#include "scenemodel/lights/spot_light.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/record_builder.h"

using namespace TmkLumoCore;
using LUtils::Color;
using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

namespace {

// Kind 1 is missing because CreateLight makes no light for it, although it has a name. Loops over
// this list can use the result without a null check.
const int kLightKinds[] = {0, 2, 3, 4, 5, 6, 7};

// Takes any light through the base class, so one helper covers every kind. A failed Serialize is
// reported, but the archive is still returned.
QuickArchive Written(const std::shared_ptr<BaseLight> &light) {
  QuickArchive a;
  EXPECT_TRUE(light->Serialize(a));
  return a;
}

// Builds a new archive from all but the last `drop` bytes. With 0 it gives a complete one to read
// from the start. `drop` must not exceed the size, or the unsigned subtraction wraps around.
QuickArchive Cut(const QuickArchive &a, size_t drop) {
  std::vector<unsigned char> bytes = WrittenBytes(a);
  return QuickArchive(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(bytes.size() - drop));
}

// A light of the kind with members away from their defaults.
std::shared_ptr<BaseLight> Changed(int kind) {
  // A quarter turn about z, a stretch of two along z and an offset with three different values, so
  // swapped axes, a transposed matrix or a lost sign all change the result.
  const Transform moved(Matrix(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 2)), Vector(5, -6, 7));
  std::shared_ptr<BaseLight> light = CreateLight(kind);
  // The kind number decides the cast in each case, so a case must name the class CreateLight makes
  // for that number. There is no default: a kind added to the list of kinds but not here would
  // come back unchanged.
  switch (kind) {
  case 0: {
    auto &l = static_cast<MayaDirectLight &>(*light);
    l.color = Color(0.25f, 0.5f, 0.75f);
    l.shadowColor = Color(0.1f, 0.2f, 0.3f);
    l.storedFloatB = 4.5f;
    l.storedInt = -7;
    l.shadows = false;
    l.shadowRadius = 2.5f;
    // A key at time 3 comes in addition to the one a new light has, so the light ends up with two
    // keys; the clone check further down counts them.
    l.transform.SetKey(moved, 3.0);
    break;
  }
  // From here on some kinds hold a plain transform that is assigned, while kinds 0 and 5 hold a
  // keyed one that is set through SetKey.
  case 2: {
    auto &l = static_cast<OmniLight &>(*light);
    l.intensity = 12.5f;
    l.units = 2;
    l.storedFloat = 0.5f;
    l.transform = moved;
    // The flags set in this function go against their defaults, so a flag that is skipped or read
    // from the wrong place shows up.
    l.affectSpecular = false;
    break;
  }
  case 3: {
    auto &l = static_cast<RectangleLight &>(*light);
    l.u_size = 3.0f;
    l.lightPortal = true;
    l.transform = moved;
    l.affectReflections = false;
    break;
  }
  case 4: {
    auto &l = static_cast<SpotLight &>(*light);
    l.barnDoorTop = 33.0f;
    l.barnDoor = true;
    l.coneAngle = 0.75f;
    l.transform = moved;
    l.affectDiffuse = false;
    break;
  }
  case 5: {
    auto &l = static_cast<SunLight &>(*light);
    l.turbidity = 7.0f;
    l.name = L"Noon sun";
    l.invisible = true;
    l.transform.SetKey(moved, 0.0);
    break;
  }
  case 6: {
    auto &l = static_cast<IESLight &>(*light);
    // One letter from Latin-1 and one from outside it, so a path squeezed through a single-byte
    // code page would not come back the same.
    l.ies_file = L"/profiles/Leuchte \u00e4\u4e2d.ies";
    l.filter_color = Color(1.0f, 0.5f, 0.25f);
    l.intensity = 4.0f;
    l.transform = moved;
    break;
  }
  case 7: {
    auto &l = static_cast<SphereLight &>(*light);
    l.radius = 6.0f;
    l.affectReflections = false;
    l.transform = moved;
    break;
  }
  }
  return light;
}

// Reads into a new light of the kind and returns it even when the read failed; the caller learns
// the outcome through `ok`. Reading uses up the archive, so a second read needs a fresh one.
std::shared_ptr<BaseLight> ReadBack(int kind, QuickArchive &a, bool *ok) {
  std::shared_ptr<BaseLight> light = CreateLight(kind);
  *ok = light->Deserialize(a);
  return light;
}

// Every text between `open` and the next `close`, in order.
std::vector<std::wstring> Between(const std::wstring &xml, const std::wstring &open, const std::wstring &close) {
  std::vector<std::wstring> found;
  // The search goes on from the start of the text just found, not from behind its end, so a
  // closing mark can also be the first character of the next opening one. On "a[1]b[2]" with "["
  // and "]" it gives 1 and 2.
  for (size_t at = xml.find(open); at != std::wstring::npos; at = xml.find(open, at)) {
    at += open.size();
    const size_t end = xml.find(close, at);
    // An opening mark without a closing one ends the search, and the unfinished text is not
    // reported.
    if (end == std::wstring::npos) break;
    found.push_back(xml.substr(at, end - at));
  }
  return found;
}

std::vector<std::string> ParameterNames(const std::wstring &xml) {
  std::vector<std::string> names;
  // The leading quote closes the attribute before, so only a name that follows another attribute
  // is picked up. Copying character by character is enough because the parameter names are plain
  // ASCII.
  for (const std::wstring &n : Between(xml, L"\" name=\"", L"\"")) names.push_back(std::string(n.begin(), n.end()));
  return names;
}

// A new writer for each call, so no memory of earlier suns or their URLs carries over. The result
// is the bare asset without the surrounding Assets element.
std::wstring AssetOf(const std::shared_ptr<BaseLight> &light, const std::wstring &url = L"") {
  std::wostringstream s;
  XMLAssetWriter w(s);
  light->WriteXML(w, url);
  return s.str();
}

// The value text of one parameter.
std::wstring ValueOf(const std::wstring &xml, const std::wstring &name) {
  // The quotes around the name make the match exact: "intensity" does not find
  // "intensity_multiplier".
  const size_t at = xml.find(L"name=\"" + name + L"\"");
  if (at == std::wstring::npos) return L"?";
  // Takes the first value after the name, so it relies on the parameter having one; otherwise the
  // next parameter's value would be returned. "?" marks a missing parameter, which no expected
  // value here equals.
  const std::vector<std::wstring> values = Between(xml.substr(at), L"<value>", L"</value>");
  return values.empty() ? L"?" : values.front();
}

} // namespace

TEST(LightFamily, FactoryAndNames) {
  // Kind 1 lies between valid kinds and 8 just past the last one; both give null, as do negative
  // and very large numbers.
  for (int kind : {1, 8, -1, 100, INT_MIN}) EXPECT_FALSE(CreateLight(kind)) << kind;
  for (int kind : kLightKinds) {
    auto light = CreateLight(kind);
    ASSERT_TRUE(light) << kind;
    EXPECT_EQ(light->GetKind(), kind);
    EXPECT_EQ(light->GetCategory(), "light");
  }
  // Kind 1 keeps its name even though it cannot be created. The extreme values show that a number
  // outside the range is caught before it could be used as an index.
  const std::pair<int, const wchar_t *> names[] = {{0, L"Infinite Direct Light"},
                                                   {1, L"Positional Direct Light"},
                                                   {2, L"Omni Light"},
                                                   {3, L"Rectangle Light"},
                                                   {4, L"Spot Light"},
                                                   {5, L"Sun Light"},
                                                   {6, L"IES Light"},
                                                   {7, L"Sphere Light"},
                                                   {8, L"Invalid Light"},
                                                   {9, L"Invalid Light"},
                                                   {-1, L"Invalid Light"},
                                                   {INT_MAX, L"Invalid Light"},
                                                   {INT_MIN, L"Invalid Light"}};
  for (const auto &n : names) EXPECT_EQ(GetLightKindName(n.first), n.second) << n.first;
}

TEST(LightRecords, EveryKindReadsBackWhatItWrote) {
  for (int kind : kLightKinds) {
    auto light = Changed(kind);
    QuickArchive a = Written(light);
    bool ok = false;
    auto back = ReadBack(kind, a, &ok);
    EXPECT_TRUE(ok) << kind;
    if (kind == LightKind::Sun) {
      // A copy keeps the id, so a sun read back is the same sun.
      EXPECT_EQ(static_cast<SunLight &>(*back).id, static_cast<SunLight &>(*light).id);
    }
    // For kinds with a keyed transform this says nothing about the keys: the test of what equality
    // looks at shows that a directional light compares equal with different ones.
    EXPECT_TRUE(back->IsEqual(light)) << kind;
    // Picks a light of another kind whatever the kind is: 2 is compared with 4, and the rest with
    // 2.
    EXPECT_FALSE(back->IsEqual(CreateLight(kind == 2 ? 4 : 2))) << kind;
    EXPECT_FALSE(back->IsEqual(nullptr)) << kind;
    // Makes sure Changed really differs from the defaults in something IsEqual looks at; otherwise
    // the round trip would prove little. A sun is left out because a new one has its own id and
    // would differ anyway.
    if (kind != LightKind::Sun) {
      EXPECT_FALSE(back->IsEqual(CreateLight(kind))) << kind;
    }
  }
}

TEST(LightRecords, VersionWordsAndDefaultSizes) {
  // The minor is the one each kind writes at present. Two sizes are pinned, so a member added to
  // those records without a new minor is noticed.
  struct Case {
    int kind;
    int minor;
    size_t bytes; // 0: not pinned
  } cases[] = {{0, 4, 130}, {2, 4, 124}, {3, 4, 0}, {4, 4, 0}, {5, 4, 0}, {6, 3, 0}, {7, 2, 0}};
  for (const Case &c : cases) {
    std::vector<unsigned char> bytes = WrittenBytes(Written(CreateLight(c.kind)));
    ASSERT_GE(bytes.size(), 4u);
    // Major in the first two bytes and minor in the next two, low byte first: 0, 0, 4, 0 is
    // version 0.4.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{0, 0, static_cast<unsigned char>(c.minor), 0}))
        << c.kind;
    if (c.bytes) {
      EXPECT_EQ(bytes.size(), c.bytes) << c.kind;
    }
  }
}

// A refused version does not leave the light as it was: the light goes back to its defaults,
// unlike the options and material files, which keep the caller's data.
TEST(LightRecords, UnknownVersionsFailAndLeaveDefaults) {
  struct Case {
    int kind;
    uint16_t major, minor;
  } cases[] = {{0, 1, 4}, {0, 0, 0}, {0, 0, 5}, {2, 0, 5}, {3, 0, 0}, {4, 1, 1},
               {5, 0, 5}, {6, 0, 4}, {6, 0, 0}, {7, 0, 3}, {7, 1, 2}};
  for (const Case &c : cases) {
    RecordBuilder r;
    r.Version(c.major, c.minor);
    // 256 bytes follow the version word, while a default directional record takes 130 in all. The
    // refusal should come from the version and not from running out of data.
    for (int i = 0; i < 64; ++i) r.U32(0x3F000000); // plenty of 0.5f
    QuickArchive a = r.Archive();
    // Starts away from the defaults, so the checks below can tell a reset from a light that was
    // never touched.
    auto light = Changed(c.kind);
    EXPECT_FALSE(light->Deserialize(a)) << c.kind << " " << c.major << "." << c.minor;
    if (c.kind != LightKind::Sun) {
      EXPECT_TRUE(light->IsEqual(CreateLight(c.kind))) << c.kind;
    } else {
      // Two suns have different ids and never compare equal to a new one, so one member stands in:
      // Changed set it to 7, and 3 is the default.
      EXPECT_EQ(static_cast<SunLight &>(*light).turbidity, 3.0f);
    }
  }
}

TEST(LightRecords, ARecordCutByOneByteFails) {
  for (int kind : kLightKinds) {
    QuickArchive whole = Written(Changed(kind));
    // The cut takes the last byte of the record, the hardest loss to notice, because everything
    // before it reads normally.
    QuickArchive cut = Cut(whole, 1);
    bool ok = true;
    ReadBack(kind, cut, &ok);
    EXPECT_FALSE(ok) << kind;
    // The control: an archive made in the same way but with nothing dropped must read, so the
    // missing byte alone explains the failure above.
    QuickArchive again = Cut(whole, 0);
    ReadBack(kind, again, &ok);
    EXPECT_TRUE(ok) << kind;
  }
}

// Records of older versions are built by hand, because Serialize writes only the current version.
// Each check covers values that were stored and the defaults of members that the older version did
// not have.
TEST(LightRecords, OlderMinorsKeepDefaultsForWhatTheyLack) {
  // The nine numbers of the matrix and then the offset, in the order the records store them.
  const std::vector<float> turned = {0, 1, 0, -1, 0, 0, 0, 0, 1, 4, 5, 6};
  // The same transform as an object, with which the lights read from those twelve floats are
  // compared.
  const Transform turnedT(Matrix(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)), Vector(4, 5, 6));
  // Building and checking stay together in one entry, since the loop at the end treats all cases
  // alike. The check gets the base class and casts to the class of its kind.
  struct Case {
    const char *what;
    int kind;
    RecordBuilder record;
    std::function<void(BaseLight &)> check;
  };
  std::vector<Case> cases;

  // The colour, three more floats, two subdivision counts, an integer and the enabled flag are all
  // that minor 1 stores. Nearly every value is different, so members read in the wrong order would
  // show.
  cases.push_back({"directional 0.1", 0,
                   RecordBuilder().Version(0, 1).Floats({0.5f, 0.5f, 0.5f, 0.1f, 2, 3}).U32(11).U32(22).I32(9).Byte(0),
                   [](BaseLight &b) {
                     auto &l = static_cast<MayaDirectLight &>(b);
                     EXPECT_EQ(l.color, Color(0.5f, 0.5f, 0.5f));
                     EXPECT_EQ(l.shadowBias, 0.1f);
                     EXPECT_EQ(l.causticSubdivs, 11u);
                     EXPECT_EQ(l.photonSubdivs, 22u);
                     EXPECT_EQ(l.storedInt, 9);
                     EXPECT_FALSE(l.enabled);
                     // From here on the record has nothing to say: no shadow colour, no shadow
                     // settings and no transform. The light keeps one key with the identity.
                     EXPECT_EQ(l.shadowColor, Color(0, 0, 0));
                     EXPECT_TRUE(l.shadows);
                     EXPECT_EQ(l.shadowSubdivs, 8u);
                     EXPECT_EQ(l.shadowRadius, 0.0f);
                     EXPECT_EQ(l.transform.GetKeyCount(), 1);
                     EXPECT_EQ(l.transform.GetValue(0.0), Transform(1));
                   }});
  RecordBuilder dir2;
  // Minor 2 goes on after the enabled flag with the shadows flag, the shadow subdivisions and the
  // shadow radius, followed by the transform.
  dir2.Version(0, 2).Floats({1, 1, 1, 0, 1, 1}).U32(1000).U32(500).I32(3).Byte(1).Byte(0).U32(16).F32(1.5f);
  for (float f : turned) dir2.F32(f);
  cases.push_back({"directional 0.2", 0, dir2, [turnedT](BaseLight &b) {
                     auto &l = static_cast<MayaDirectLight &>(b);
                     EXPECT_FALSE(l.shadows);
                     EXPECT_EQ(l.shadowSubdivs, 16u);
                     EXPECT_EQ(l.shadowRadius, 1.5f);
                     // The old record holds one fixed transform, which becomes a single key at
                     // time 0 in the keyed transform of today.
                     ASSERT_EQ(l.transform.GetKeyCount(), 1);
                     EXPECT_EQ(l.transform.GetKeyTime(0), 0.0);
                     EXPECT_EQ(l.transform.GetValue(0.0), turnedT);
                   }});
  RecordBuilder omni2;
  // Decay 2 and intensity 15 are the fifth and sixth floats, after the colour and one more value.
  omni2.Version(0, 2).Floats({1, 1, 1, 0, 2, 15, 1}).U32(500).U32(1000).I32(3).Byte(1).Byte(1).U32(8).F32(0);
  for (float f : turned) omni2.F32(f);
  cases.push_back({"omni 0.2", 2, omni2, [turnedT](BaseLight &b) {
                     auto &l = static_cast<OmniLight &>(b);
                     EXPECT_EQ(l.decay, 2.0f);
                     EXPECT_EQ(l.intensity, 15.0f);
                     // The shadow colour, the threshold, the units and the two affect flags are
                     // not in minor 2 and must come from the defaults.
                     EXPECT_EQ(l.shadowColor, Color(0, 0, 0));
                     EXPECT_EQ(l.cutoffThreshold, 0.005f);
                     EXPECT_EQ(l.units, 0);
                     EXPECT_TRUE(l.affectDiffuse);
                     EXPECT_TRUE(l.affectSpecular);
                     EXPECT_EQ(l.transform, turnedT);
                   }});
  RecordBuilder rect1;
  rect1.Version(0, 1).Floats({1, 1, 1, 0, 20, 1}).U32(4).U32(1000).U32(500).I32(3);
  // Only the fifth of the seven flag bytes is set, and the check needs ignoreLightNormals to read
  // as false.
  for (int i = 0; i < 7; ++i) rect1.Byte(i == 4 ? 1 : 0);
  cases.push_back({"rectangle 0.1", 3, rect1, [](BaseLight &b) {
                     auto &l = static_cast<RectangleLight &>(b);
                     EXPECT_EQ(l.intensity, 20.0f);
                     EXPECT_EQ(l.subdivs, 4u);
                     EXPECT_FALSE(l.ignoreLightNormals);
                     EXPECT_EQ(l.shadowColor, Color(0, 0, 0));
                     EXPECT_EQ(l.cutoffThreshold, 0.005f);
                     EXPECT_EQ(l.units, 0);
                     // On although the record lacks it: old scenes were stored without this flag,
                     // and a default of off would take their shadows away.
                     EXPECT_TRUE(l.shadows);
                     EXPECT_EQ(l.transform, Transform(1));
                     EXPECT_EQ(l.u_size, 1.0f);
                     EXPECT_EQ(l.v_size, 1.0f);
                   }});
  RecordBuilder ies1;
  ies1.Version(0, 1);
  // This kind stores its transform right after the version word, ahead of the colours, whereas the
  // directional and omni records end with it.
  for (float f : turned) ies1.F32(f);
  ies1.Floats({1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0.005f}).U32(8).U32(1000).U32(8).Byte(1).Byte(1).Byte(0);
  // The path is stored as UTF-8, so two bytes here become one wide character in the check.
  ies1.Utf8("C:/ies/\xc3\xa4.ies");
  cases.push_back({"IES 0.1", 6, ies1, [turnedT](BaseLight &b) {
                     auto &l = static_cast<IESLight &>(b);
                     EXPECT_EQ(l.transform, turnedT);
                     EXPECT_EQ(l.ies_file, L"C:/ies/\u00e4.ies");
                     EXPECT_TRUE(l.affectDiffuse);
                     EXPECT_TRUE(l.affectSpecular);
                     EXPECT_EQ(l.intensity, 1.0f);
                   }});
  RecordBuilder sphere1;
  // The radius is the last of the ten floats, 2 here against the 1 before it, so a read that is
  // one float off fails the check.
  sphere1.Version(0, 1).Identity().Floats({1, 1, 1, 0, 0, 0, 0, 0.005f, 1, 2}).U32(500).U32(1000).U32(0).U32(8);
  // All five stored flags are zero, and enabled is among them. The affect flags still read true,
  // because minor 1 does not contain them.
  for (int i = 0; i < 5; ++i) sphere1.Byte(0);
  cases.push_back({"sphere 0.1", 7, sphere1, [](BaseLight &b) {
                     auto &l = static_cast<SphereLight &>(b);
                     EXPECT_EQ(l.radius, 2.0f);
                     EXPECT_FALSE(l.enabled);
                     EXPECT_TRUE(l.affectDiffuse);
                     EXPECT_TRUE(l.affectSpecular);
                     EXPECT_TRUE(l.affectReflections);
                   }});
  RecordBuilder sun3;
  sun3.Version(0, 3);
  for (float f : turned) sun3.F32(f);
  sun3.Floats({0, 1, 0, 0.5f, 4, 2, 1, 1, 50, 150, 0.35f}).I32(500).I32(1000).I32(8).Byte(1);
  // The id and the name come between the shadows flag and the last two bytes, which are enabled
  // and invisible. The id is taken as it stands, so a stored sun keeps its identity.
  sun3.Utf8("{stored-sun}").Utf8("Evening").Byte(0).Byte(1);
  cases.push_back({"sun 0.3", 5, sun3, [turnedT](BaseLight &b) {
                     auto &l = static_cast<SunLight &>(b);
                     EXPECT_EQ(l.up_vector, Vector(0, 1, 0));
                     EXPECT_EQ(l.turbidity, 4.0f);
                     EXPECT_EQ(l.id, L"{stored-sun}");
                     EXPECT_EQ(l.name, L"Evening");
                     EXPECT_FALSE(l.enabled);
                     EXPECT_TRUE(l.invisible);
                     // As with the directional light, a fixed transform from an old record turns
                     // into one key at time 0.
                     ASSERT_EQ(l.transform.GetKeyCount(), 1);
                     EXPECT_EQ(l.transform.GetKeyTime(0), 0.0);
                     EXPECT_EQ(l.transform.GetValue(0.0), turnedT);
                   }});
  RecordBuilder sun1;
  // Minor 1 has neither id nor name.
  sun1.Version(0, 1).Identity().Floats({0, 0, 1, 0, 3, 2, 1, 1, 50, 150, 0.35f}).I32(500).I32(1000).I32(8).Byte(1);
  cases.push_back({"sun 0.1", 5, sun1, [](BaseLight &b) {
                     auto &l = static_cast<SunLight &>(b);
                     // A sun without a stored id still ends up with one, 36 characters long, which
                     // it needs because the XML writer tells suns apart by id.
                     EXPECT_EQ(l.id.size(), 36u);
                     EXPECT_EQ(l.name, L"");
                   }});

  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    QuickArchive a = c.record.Archive();
    auto light = CreateLight(c.kind);
    ASSERT_TRUE(light->Deserialize(a));
    // Reading must not go past the end of the hand-built record; otherwise an apparent default
    // could be the result of missing data.
    EXPECT_FALSE(a.Overrun());
    c.check(*light);
  }

  // A light read from an older minor is written at its kind's version.
  QuickArchive a = cases[4].record.Archive();
  // The record is the IES one, the fifth in the list. It is picked by position, so a case inserted
  // before it would shift the index.
  auto ies = CreateLight(6);
  ASSERT_TRUE(ies->Deserialize(a));
  // Byte 2 is the minor: read as 1, written as 3.
  EXPECT_EQ(WrittenBytes(Written(ies))[2], 3);
}

TEST(LightRecords, AnyNonZeroFlagByteReadsTrue) {
  std::vector<unsigned char> bytes = WrittenBytes(Written(CreateLight(2)));
  auto omni = std::make_shared<OmniLight>();
  omni->enabled = false;
  std::vector<unsigned char> cleared = WrittenBytes(Written(omni));
  // Finds the flag's position without knowing the layout: the two records differ only in
  // `enabled`, so the first byte that is not the same belongs to it.
  size_t flag = 0;
  while (flag < bytes.size() && bytes[flag] == cleared[flag]) ++flag;
  ASSERT_EQ(bytes[flag], 1);
  // Neither 0 nor 1, so a reader that compares with 1 would take the light for disabled.
  cleared[flag] = 2;
  QuickArchive a(reinterpret_cast<const char *>(cleared.data()), static_cast<unsigned>(cleared.size()));
  auto back = CreateLight(2);
  ASSERT_TRUE(back->Deserialize(a));
  EXPECT_TRUE(static_cast<OmniLight &>(*back).enabled);
  // Written again, the flag is 1 and not 2: the light keeps a plain true, and the record matches
  // that of a default light byte for byte.
  EXPECT_EQ(WrittenBytes(Written(back)), bytes);
}

TEST(LightRecords, WhatEqualityLooksAt) {
  auto a = std::make_shared<MayaDirectLight>(), b = std::make_shared<MayaDirectLight>();
  b->transform.SetKey(Transform(Matrix(1), Vector(1, 2, 3)), 4.0);
  EXPECT_TRUE(a->IsEqual(b)); // the keyframed transform is not compared
  // The shadow colour does count, so the equality above comes from leaving out the transform and
  // not from a comparison that is always true.
  b->shadowColor = Color(0, 0, 0.5f);
  EXPECT_FALSE(a->IsEqual(b));

  auto o1 = std::make_shared<OmniLight>(), o2 = std::make_shared<OmniLight>();
  // The omni light holds a plain transform, and here a shift of one unit is enough to make two
  // lights differ.
  o2->transform.offs.x = 1.0f;
  EXPECT_FALSE(o1->IsEqual(o2));

  auto i1 = std::make_shared<IESLight>(), i2 = std::make_shared<IESLight>();
  i2->ies_file = L"a.ies";
  EXPECT_FALSE(i1->IsEqual(i2));

  auto clone = Changed(0)->Clone();
  // The clone has both keys, the initial one and the one Changed added at time 3. The count is
  // checked directly because IsEqual would not notice a lost key.
  EXPECT_EQ(static_cast<MayaDirectLight &>(*clone).transform.GetKeyCount(), 2);
}

TEST(LightXml, ParametersInOrderUnderTheTypeUrl) {
  // The names must match in order and number. Kinds 0 and 5, whose transforms are keyed, list no
  // transform parameter, while the others here do. The sphere light is missing because it writes
  // no asset.
  struct Case {
    int kind;
    const wchar_t *url;
    std::vector<std::string> names;
  } cases[] = {
      {0,
       L"/MayaLightDirect",
       {"color", "shadowColor", "shadowBias", "shadowRadius", "causticSubdivs", "photonSubdivs", "shadowSubdivs",
        "enabled", "shadows"}},
      {2,
       L"/LightOmni",
       {"color", "shadowColor", "cutoffThreshold", "shadowBias", "decay", "intensity", "shadowRadius", "units",
        "photonSubdivs", "causticSubdivs", "shadowSubdivs", "enabled", "shadows", "affectDiffuse", "affectSpecular",
        "transform"}},
      {4, L"/LightSpot", {"color",          "shadowColor",    "cutoffThreshold", "barnDoorLeft", "barnDoorRight",
                          "barnDoorTop",    "barnDoorBottom", "shadowBias",      "decay",        "intensity",
                          "shadowRadius",   "coneAngle",      "penumbraAngle",   "units",        "photonSubdivs",
                          "causticSubdivs", "shadowSubdivs",  "enabled",         "barnDoor",     "shadows",
                          "affectDiffuse",  "affectSpecular", "transform"}},
      {3,
       L"/LightRectangle",
       {"color",
        "shadowColor",
        "cutoffThreshold",
        "shadowBias",
        "intensity",
        "u_size",
        "v_size",
        "units",
        "photonSubdivs",
        "causticSubdivs",
        "subdivs",
        "enabled",
        "doubleSided",
        "invisible",
        "lightPortal",
        "noDecay",
        "storeWithIrradianceMap",
        "ignoreLightNormals",
        "shadows",
        "affectDiffuse",
        "affectSpecular",
        "affectReflections",
        "transform"}},
      {6,
       L"/LightIES",
       {"transform", "color", "shadowColor", "filter_color", "shadowBias", "cutoffThreshold", "intensity",
        "photonSubdivs", "causticSubdivs", "shadow_subdivs", "enabled", "shadows", "soft_shadows", "affectDiffuse",
        "affectSpecular", "ies_file"}},
      {5,
       L"/SunLight",
       {"up_vector", "shadowBias", "turbidity", "water_vapour", "intensity_multiplier", "size_multiplier",
        "photon_radius", "photon_emit_distance", "ozone", "photonSubdivs", "causticSubdivs", "shadow_subdivs",
        "enabled", "shadows", "invisible"}},
  };
  for (const Case &c : cases) {
    const std::wstring xml = AssetOf(CreateLight(c.kind), L"/scene");
    EXPECT_EQ(ParameterNames(xml), c.names) << c.kind;
    // A sun ignores the parent URL; the others append their own to it, as in /scene/LightOmni. The
    // parentheses matter: without them the addition would belong to the second branch alone and a
    // sun would be expected to have an empty URL.
    const std::wstring expectedUrl = (c.kind == LightKind::Sun ? L"" : L"/scene") + std::wstring(c.url);
    // The closing quote is part of the search, so a URL with a number added at the end would not
    // match.
    EXPECT_NE(xml.find(L"url=\"" + expectedUrl + L"\""), std::wstring::npos) << c.kind;
    EXPECT_NE(xml.find(L"type=\"light\""), std::wstring::npos) << c.kind;
  }
  // Whole numbers are written without a decimal part.
  EXPECT_EQ(ValueOf(AssetOf(CreateLight(2)), L"intensity"), L"30");
  EXPECT_EQ(ValueOf(AssetOf(CreateLight(2)), L"decay"), L"0");
  EXPECT_EQ(ValueOf(AssetOf(CreateLight(4)), L"intensity"), L"50");
  EXPECT_EQ(ValueOf(AssetOf(CreateLight(4)), L"coneAngle"), L"1");
  EXPECT_EQ(ValueOf(AssetOf(CreateLight(6)), L"photonSubdivs"), L"8");
  // Letters outside ASCII appear in the wide text as they are, not as character references.
  EXPECT_EQ(ValueOf(AssetOf(Changed(6)), L"ies_file"), L"/profiles/Leuchte \u00e4\u4e2d.ies");
}

TEST(LightXml, TheSphereLightHasNoAsset) {
  // Writing a sphere light is not an error; it just adds nothing, so a document made from it has
  // only the empty Assets element.
  EXPECT_EQ(AssetOf(CreateLight(7)), L"");
  EXPECT_EQ(WriteLightDocument(CreateLight(7)), L"<Assets>\n</Assets>\n");
  const std::wstring doc = WriteLightDocument(CreateLight(2));
  EXPECT_EQ(doc.rfind(L"<Assets>\n", 0), 0u);
  EXPECT_NE(doc.find(L"url=\"/LightOmni\""), std::wstring::npos);
}

TEST(SunLight, IdentityAndOneAssetPerSunAndWriter) {
  auto s1 = std::static_pointer_cast<SunLight>(CreateLight(5));
  auto s2 = std::static_pointer_cast<SunLight>(CreateLight(5));
  // Each sun created by the factory gets its own id, which is what lets the writer below treat
  // them as two.
  EXPECT_NE(s1->id, s2->id);
  EXPECT_EQ(s1->name, L"");

  std::wostringstream out;
  XMLAssetWriter w(out);
  // The writer remembers suns by id: the second call for the same sun writes nothing, and another
  // sun gets the next free URL with a number at the end. The parent URL passed in has no effect.
  s1->WriteXML(w, L"/ignored");
  s1->WriteXML(w, L"/ignored");
  s2->WriteXML(w, L"");
  const std::wstring xml = out.str();
  EXPECT_EQ(Between(xml, L"url=\"", L"\""), (std::vector<std::wstring>{L"/SunLight", L"/SunLight1"}));
  // The map from id to URL remains available after writing, so a sun's asset can be found by its
  // id.
  EXPECT_EQ(w.SunUrls().at(s1->id), L"/SunLight");
  EXPECT_EQ(w.SunUrls().at(s2->id), L"/SunLight1");

  auto clone = s1->Clone();
  // Clone and the copy constructor differ for suns: a clone keeps the name but is not equal to its
  // source, while a copy is. Use a copy where the result has to stand for the same sun.
  EXPECT_FALSE(s1->IsEqual(clone));
  EXPECT_EQ(static_cast<SunLight &>(*clone).name, s1->name);
  EXPECT_TRUE(s1->IsEqual(std::make_shared<SunLight>(*s1)));
}

TEST(SunLight, TheDefaultSun) {
  ASSERT_TRUE(DefaultSunLight);
  EXPECT_EQ(DefaultSunLight->name, L"Default");
  // A fixed id, unlike the suns from the factory. Files may hold it as a stored sun id, so
  // changing it would break the match with the default sun.
  EXPECT_EQ(DefaultSunLight->id, L"{D3BE9766-E4AA-418b-81A9-23414A2BA98D}");
  // The same turbidity that a sun reset by a refused read has.
  EXPECT_EQ(DefaultSunLight->turbidity, 3.0f);
  EXPECT_EQ(DefaultSunLight->GetKind(), LightKind::Sun);
}
