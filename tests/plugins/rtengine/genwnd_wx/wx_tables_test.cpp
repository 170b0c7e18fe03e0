// The wx back end's fixed tables, against the wx style values the toolkit's
// windows have always had.
#include <gtest/gtest.h>

#include <string>

#include "plugins/rtengine/genwnd_wx/wx_tables.h"

namespace {

using namespace LumoWx;

TEST(WxTables, PreviewWindowStyleIsATopLevelFrame) {
  EXPECT_FALSE(isChildStyle(0x1A05));
  // caption, system menu, close box, minimize box, resize border
  EXPECT_EQ(windowStyle(0x1A05, 0, false), 0x20000000L | 0x800L | 0x1000L | 0x400L | 0x40L);
  EXPECT_EQ(doubleBufferFlag(0x1A05), 0);
  EXPECT_EQ(doubleBufferFlag(0x5A05), 0x4000);
  EXPECT_TRUE(isChildStyle(0x1 | 0x8));
  EXPECT_TRUE(isChildStyle(0x0));
}

TEST(WxTables, ChildOnlyAndTopOnlyBits) {
  const struct {
    uint32_t style, ex;
    long child, top;
  } cases[] = {
      {0x20, 0, 0x80000L, 0},
      {0x40, 0, 0x2000000L, 0},
      {0x80, 0, 0x40000000L, 0},
      {0x100, 0, long(int32_t(0x80000000u)), 0}, // wx keeps the top bit as an int's
      {0x2000, 0, 0x400000L, 0x400000L},
      {0x20000, 0, 0x8000L, 0x8000L},
      {0x10000, 0, 0x10000L, 0x10000L},
      {0x4000, 0, 0, 0},
      {0, 0x1, 0x8000000L, 0},
      {0, 0x8, 0, 0x4L},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style << "/" << c.ex);
    EXPECT_EQ(windowStyle(c.style, c.ex, true), c.child);
    EXPECT_EQ(windowStyle(c.style, c.ex, false), c.top);
  }
}

TEST(WxTables, ControlKindsAndStyles) {
  EXPECT_EQ(controlKind("ReportView"), WX_KIND_REPORT_VIEW);
  EXPECT_EQ(controlKind("ComboBox"), WX_KIND_COMBO_BOX);
  EXPECT_EQ(controlKind("Dialog"), WX_KIND_DIALOG);
  EXPECT_EQ(controlKind(""), -1);
  EXPECT_EQ(controlKind("RTWindow"), -1);
  EXPECT_EQ(controlKind(nullptr), -1);
  EXPECT_EQ(controlStyle(WX_KIND_REPORT_VIEW, 0), 0x20L);
  EXPECT_EQ(controlStyle(WX_KIND_REPORT_VIEW, 0x1000000 | 0x2000000 | 0x20), 0x20L | 0x800L | 0x3L | 0x80000L);
  EXPECT_EQ(controlStyle(WX_KIND_EDIT_BOX, 0x2000000 | 0x4000000), 0x10L | 0x400L);
  EXPECT_EQ(controlStyle(WX_KIND_COMBO_BOX, 0x1000000 | 0x2000000), 0x20L | 0x10L);
  EXPECT_EQ(controlStyle(WX_KIND_DIALOG, 0x20), 0x20001800L);
  EXPECT_EQ(controlStyle(WX_KIND_STATIC, 0x20), 0L);
}

TEST(WxTables, ScrollSteps) {
  const struct {
    ScrollRequest request;
    int32_t pos, range, page, line, eventPos, expected;
  } cases[] = {
      {SCROLL_LINE_DOWN, 95, 100, 10, 10, 0, 90},
      {SCROLL_LINE_DOWN, 0, 5, 10, 1, 0, 0}, // a page larger than the range
      {SCROLL_LINE_UP, 3, 100, 10, 10, 0, 0},
      {SCROLL_PAGE_DOWN, 40, 100, 30, 1, 0, 70},
      {SCROLL_PAGE_DOWN, 50, 100, 30, 1, 0, 70},
      {SCROLL_PAGE_UP, 20, 100, 30, 1, 0, 0},
      {SCROLL_THUMB_RELEASE, 20, 100, 30, 1, 44, 44},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.request) << " at " << c.pos);
    EXPECT_EQ(scrollTarget(c.request, c.pos, c.range, c.page, c.line, c.eventPos), c.expected);
  }
}

TEST(WxTables, FontsCursorsAndTextPlacement) {
  const int families[] = {70, 71, 72, 73, 74, 75, 76, 70};
  for (int32_t f = 0; f < 8; ++f) EXPECT_EQ(wxFamilyOf(f), families[f]) << f;
  EXPECT_EQ(familyOfWx(76), 6);
  EXPECT_EQ(familyOfWx(70), -1);
  EXPECT_EQ(wxStyleOf(1), 93);
  EXPECT_EQ(wxStyleOf(2), 90);
  // Light, bold and normal carry their weights now (300, 700, 400).
  EXPECT_EQ(wxWeightOf(1), 300);
  EXPECT_EQ(wxWeightOf(2), 700);
  EXPECT_EQ(wxWeightOf(7), 400);
  EXPECT_EQ(wxCursorOf(99), wxCursorOf(1));
  EXPECT_NE(wxCursorOf(2), wxCursorOf(1));

  const struct {
    int32_t alignment, expected;
    bool drawn;
  } align[] = {{0, 100, true}, {1, 100, true}, {2, 79, true}, {3, 90, true}, {4, 0, false}, {-1, 0, false}};
  for (const auto &a : align) {
    int32_t x = 0;
    EXPECT_EQ(alignedTextX(100, 21, a.alignment, &x), a.drawn) << a.alignment;
    if (a.drawn) {
      EXPECT_EQ(x, a.expected) << a.alignment;
    }
  }
  EXPECT_EQ(wxMetricOf(7), -1);
  EXPECT_EQ(wxMetricOf(-1), -1);
}

// A wx font read back into the toolkit's description: wx's families 71 to 76
// are 1 to 6, normal and italic 0 and 1, normal, light and bold weights
// (400, 300, 700) 0, 1 and 2; anything else keeps the field's old value.
TEST(WxTables, FontDescriptionOfAWxFont) {
  const struct {
    int family, style, weight;
    int32_t expectFamily, expectItalic, expectWeight;
  } cases[] = {{71, 90, 400, 1, 0, 0}, {73, 93, 300, 3, 1, 1}, {76, 90, 700, 6, 0, 2},
               {70, 94, 500, -7, -8, -9}, {77, 0, 0, -7, -8, -9}};
  for (const auto &c : cases) {
    FontDesc desc;
    desc.family = -7;
    desc.italic = -8;
    desc.weight = -9;
    fontDescOf(13, c.family, c.style, c.weight, "Sans", &desc);
    EXPECT_EQ(desc.size, 13);
    EXPECT_EQ(desc.family, c.expectFamily) << c.family;
    EXPECT_EQ(desc.italic, c.expectItalic) << c.style;
    EXPECT_EQ(desc.weight, c.expectWeight) << c.weight;
    EXPECT_STREQ(desc.faceName, "Sans");
  }
  // The face name keeps 99 bytes and its zero; a two-byte character that
  // would straddle the cut is left out whole.
  FontDesc desc;
  const std::string ascii(150, 'a');
  fontDescOf(9, 74, 90, 400, ascii.c_str(), &desc);
  EXPECT_EQ(std::string(desc.faceName), ascii.substr(0, 99));
  const std::string straddling = std::string(98, 'a') + "\xC3\xA9" + "b";
  fontDescOf(9, 74, 90, 400, straddling.c_str(), &desc);
  EXPECT_EQ(std::string(desc.faceName), std::string(98, 'a'));
  fontDescOf(9, 74, 90, 400, nullptr, &desc);
  EXPECT_STREQ(desc.faceName, "");
}

} // namespace
