// The settings document of the all-settings record: the render-channel
// names, the base url, the record left as it was, and numbers under a
// global locale with a decimal comma.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "scenemodel/settings/all_options.h"
#include "scenemodel/settings/render_channel_names.h"
#include "scenemodel/textures/texture_tree.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/asset_document.h"
#include "tests/scenemodel/comma_locale.h"
#include "tests/scenemodel/settings_filler.h"

using namespace TmkLumoCore;

namespace {

// The texts of the channel list's entries, in order.
std::vector<std::string> DocumentChannelEntries(const std::string &document) {
  std::vector<std::string> entries;
  // When the list is absent, find gives npos, the searches that start from it give npos too, and
  // at < end is false at once, so the result is empty.
  const size_t list = document.find("name=\"channel_names\"");
  const size_t end = document.find("</list>", list);
  // The bound end keeps out entries of lists further on, and an npos from the last search also
  // ends the loop, since it is never below end.
  for (size_t at = document.find("<entry>", list); at < end; at = document.find("<entry>", at)) {
    // Steps over the seven characters of the opening tag, so an entry without text yields an empty
    // string and still counts.
    at += 7;
    entries.push_back(document.substr(at, document.find("</entry>", at) - at));
  }
  return entries;
}

size_t DocumentCount(const std::string &document, const std::string &text) {
  size_t n = 0;
  for (size_t at = document.find(text); at != std::string::npos; at = document.find(text, at + 1)) ++n;
  return n;
}

} // namespace

TEST(RenderChannelNames, TheTableFrom100To133AndNothingBeside) {
  // The ids 99 and 134 sit just outside the table. 100 + 256 is 356, which would turn into 100 and
  // find a name if the id were cut to one byte.
  const std::vector<std::pair<int32_t, std::wstring>> cases = {
      {100, L"Atmosphere"},
      {104, L"Self-illumination"},
      {117, L"ZDepth"},
      {125, L"Alpha"},
      {126, L"RGB color"},
      {132, L"Sample Rate"},
      {133, L"SSS2"},
      {99, L""},
      {134, L""},
      {0, L""},
      {-1, L""},
      {INT32_MIN, L""},
      {INT32_MAX, L""},
      {100 + 256, L""},
  };
  for (const auto &c : cases) EXPECT_EQ(RenderChannelName(c.first), c.second) << c.first;
  std::vector<std::wstring> names;
  for (int32_t id = 100; id <= 133; ++id) {
    EXPECT_FALSE(RenderChannelName(id).empty()) << id;
    names.push_back(RenderChannelName(id));
  }
  // std::unique drops only neighbouring repeats, so the names are sorted first; no name dropped
  // means that all are distinct.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST(SettingsDocument, OneChannelEntryPerIdInOrderAndTheRecordUnchanged) {
  struct Case {
    std::vector<int32_t> ids;
    std::vector<std::string> entries;
  };
  // Repeated ids repeat their name and an id without a name gives an empty entry, so the n-th
  // entry always belongs to the n-th id.
  const std::vector<Case> cases = {
      {{}, {}},
      {{126, 125}, {"RGB color", "Alpha"}},
      {{126, 126, 99, 133, 134, 100, -1}, {"RGB color", "RGB color", "", "SSS2", "", "Atmosphere", ""}},
  };
  for (const Case &c : cases) {
    AllOptions o;
    settingsfill::SequenceFiller f;
    settingsfill::FillAllOptions(f, o);
    o.channel_ids = c.ids;
    const AllOptions before = o;
    // The bytes written before and after the document is made are compared as well as the objects,
    // which also catches a change that operator== does not look at.
    QuickArchive record(1);
    ASSERT_TRUE(o.Serialize(record));
    const std::string document = AssetDocument(o, L"");
    EXPECT_EQ(DocumentChannelEntries(document), c.entries) << c.ids.size();
    EXPECT_EQ(DocumentCount(document, "<parameter type=\"list\" name=\"channel_names\" listType=\"string\""), 1u);
    EXPECT_TRUE(o == before);
    QuickArchive again(1);
    ASSERT_TRUE(o.Serialize(again));
    EXPECT_EQ(WrittenBytes(again), WrittenBytes(record));
  }
}

TEST(SettingsDocument, TheBaseUrlGoesInFrontUnchanged) {
  AllOptions o;
  o.bg_tex = CreateBitmapTextureForFile(L"sky.png");
  struct Case {
    std::wstring base;
    std::string prefix;
  };
  // The third base ends in a slash and gives two in a row: the base is joined as it stands, not
  // normalised.
  for (const Case &c : std::vector<Case>{{L"", "url=\"/"}, {L"/base", "url=\"/base/"}, {L"/base/", "url=\"/base//"}}) {
    const std::string document = AssetDocument(o, c.base);
    EXPECT_EQ(DocumentCount(document, c.prefix + "Settings") + DocumentCount(document, c.prefix + "Camera"), 21u + 3u)
        << c.prefix;
    EXPECT_EQ(DocumentCount(document, c.prefix + "SettingsEnvironment/bg_texture/TexBitmap\""), 1u) << c.prefix;
    // The same total as for the two prefixes together, so no asset has a url outside them.
    EXPECT_EQ(DocumentCount(document, "url=\""), 21u + 3u) << c.prefix;
    // substr(5) drops url=" from the prefix. The parameter's value must be the very url under
    // which the texture's asset is written.
    EXPECT_EQ(DocumentCount(document, "<value>" + c.prefix.substr(5) + "SettingsEnvironment/bg_texture/TexBitmap<"), 1u)
        << c.prefix;
  }
}

TEST(SettingsDocument, NumbersIgnoreTheGlobalLocale) {
  AllOptions o;
  // Seven digits, so that a locale's digit grouping would show as well as its decimal comma.
  o.params.light_cache.subdivs = 1234567;
  const std::string classic = AssetDocument(o, L"");
  EXPECT_EQ(UnderCommaLocale([&] { return AssetDocument(o, L""); }), classic);
  EXPECT_NE(classic.find("<value>1.5</value>"), std::string::npos);
  EXPECT_NE(classic.find("<value>1234567</value>"), std::string::npos);
  EXPECT_EQ(classic.find(','), std::string::npos);
}
