/*
 * Translates the toolkit's integer codes for styles, control kinds, fonts, cursors, metrics and
 * colours into wx constants, and font values back again. The functions keep no changing state and
 * touch no window, so a result depends on the arguments alone. Unknown codes are ignored or
 * answered with a default, -1 or false. scrollTarget and alignedTextX are plain arithmetic on
 * positions; PaintStruct_wx uses the latter together with the font functions.
 */
#include "plugins/rtengine/genwnd_wx/wx_tables.h"

#include <algorithm>
#include <cstring>

#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/listbase.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace LumoWx {

namespace {
struct StyleBit {
  uint32_t bit;
  long wx;
  int where; // 0 both, 1 child only
};
const StyleBit kWindowBits[] = {
    {0x4, wxSYSTEM_MENU | wxCLOSE_BOX, 0},
    {0x20, wxTAB_TRAVERSAL, 1},
    {0x40, wxSIMPLE_BORDER, 1},
    {0x80, wxHSCROLL, 1},
    {0x100, wxVSCROLL, 1},
    {0x200, wxCAPTION, 0},
    {0x400, wxMAXIMIZE_BOX, 0},
    {0x800, wxMINIMIZE_BOX, 0},
    {0x1000, wxRESIZE_BORDER, 0},
    {0x2000, wxCLIP_CHILDREN, 0},
    {0x8000, wxFRAME_FLOAT_ON_PARENT, 0},
    {0x10000, wxFULL_REPAINT_ON_RESIZE, 0},
    {0x20000, wxSTAY_ON_TOP, 0},
};
} // namespace

// Collects the wx flags of the bits that are set. For a top-level window, 0x284 gives the system
// menu, close box and caption, while its 0x80 is dropped because scroll bars are for children
// only. The two extended bits are split likewise: 0x1 counts for children, 0x8 for top-level
// windows.
long windowStyle(uint32_t style, uint32_t exStyle, bool child) {
  long out = 0;
  for (const StyleBit &b : kWindowBits)
    if ((style & b.bit) && (b.where == 0 || child)) out |= b.wx;
  if (child && (exStyle & 0x1)) out |= wxSUNKEN_BORDER;
  if (!child && (exStyle & 0x8)) out |= wxFRAME_TOOL_WINDOW;
  return out;
}

// A window is a child unless bit 0x1 is set, and 0x8 overrides that: 0x0 and 0x9 are children, 0x1
// is not.
bool isChildStyle(uint32_t style) { return !(style & 0x1) || (style & 0x8); }

int32_t controlKind(const char *className) {
  static const struct {
    const char *name;
    int32_t kind;
  } kNames[] = {{"Dialog", WX_KIND_DIALOG},         {"Static", WX_KIND_STATIC},      {"Button", WX_KIND_BUTTON},
                {"ReportView", WX_KIND_REPORT_VIEW}, {"EditBox", WX_KIND_EDIT_BOX},    {"CheckBox", WX_KIND_CHECK_BOX},
                {"ComboBox", WX_KIND_COMBO_BOX}};
  if (!className) return -1;
  // The comparison is exact, including case.
  for (const auto &n : kNames)
    if (std::strcmp(className, n.name) == 0) return n.kind;
  return -1;
}

// The bits from 0x1000000 up depend on the kind: 0x2000000 makes an edit box read-only but draws
// rules in a report view. Bit 0x20 adds tab traversal for the kinds that reach the end of the
// switch; dialogs return a fixed style before that.
long controlStyle(int32_t kind, uint32_t style) {
  long out = 0;
  const bool tab = style & 0x20;
  switch (kind) {
  case WX_KIND_BUTTON:
    if (style & 0x1000000) out |= wxNO_BORDER;
    break;
  case WX_KIND_EDIT_BOX:
    if (style & 0x1000000) out |= wxNO_BORDER;
    if (style & 0x2000000) out |= wxTE_READONLY;
    if (style & 0x4000000) out |= wxTE_PROCESS_ENTER;
    break;
  case WX_KIND_COMBO_BOX:
    if (style & 0x1000000) out |= 0x20; // wxCB_DROPDOWN
    if (style & 0x2000000) out |= 0x10; // wxCB_READONLY
    break;
  case WX_KIND_CHECK_BOX:
    break;
  case WX_KIND_REPORT_VIEW:
    out |= wxLC_REPORT;
    if (style & 0x1000000) out |= wxLC_NO_HEADER;
    if (style & 0x2000000) out |= wxLC_HRULES | wxLC_VRULES;
    if (style & 0x4000000) out |= wxLC_SORT_ASCENDING;
    if (style & 0x8000000) out |= wxLC_SORT_DESCENDING;
    break;
  case WX_KIND_DIALOG:
    return wxDEFAULT_DIALOG_STYLE;
  default:
    return 0;
  }
  if (tab) out |= wxTAB_TRAVERSAL;
  return out;
}

int32_t scrollTarget(ScrollRequest request, int32_t pos, int32_t range, int32_t page, int32_t line,
                     int32_t eventPos) {
  switch (request) {
  case SCROLL_LINE_DOWN:
    return std::max(std::min(pos + line, range - page), 0);
  case SCROLL_LINE_UP:
    return std::max(pos - line, 0);
  case SCROLL_PAGE_DOWN:
    // A full page is taken only if another page still fits after it. With range 100 and page 20,
    // position 50 goes to 70, but 65 goes straight to the end at 80.
    return std::max(pos + 2 * page < range ? pos + page : range - page, 0);
  case SCROLL_PAGE_UP:
    return std::max(pos - page, 0);
  case SCROLL_THUMB_RELEASE:
    return eventPos;
  }
  return pos;
}

int wxFamilyOf(int32_t family) {
  static const int kFamilies[] = {wxFONTFAMILY_DECORATIVE, wxFONTFAMILY_ROMAN,  wxFONTFAMILY_SCRIPT,
                                  wxFONTFAMILY_SWISS,      wxFONTFAMILY_MODERN, wxFONTFAMILY_TELETYPE};
  // Families count from 1, hence the shift by one.
  return family >= 1 && family <= 6 ? kFamilies[family - 1] : wxFONTFAMILY_DEFAULT;
}
int wxStyleOf(int32_t italic) { return italic == 1 ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL; }
int wxWeightOf(int32_t weight) {
  return weight == 1 ? wxFONTWEIGHT_LIGHT : weight == 2 ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL;
}
// Searches the forward table, so both directions agree by construction. The wx default family has
// no code and gives -1.
int32_t familyOfWx(int wxFamily) {
  for (int32_t f = 1; f <= 6; ++f)
    if (wxFamilyOf(f) == wxFamily) return f;
  return -1;
}

// Fields whose wx value has no toolkit code, such as a slanted style or a medium weight, keep what
// the caller had in them, so the record should be filled in beforehand.
void fontDescOf(int pointSize, int wxFamily, int wxStyle, int wxWeight, const char *faceName, FontDesc *desc) {
  if (!desc) return;
  desc->size = pointSize;
  const int32_t family = familyOfWx(wxFamily);
  if (family > 0) desc->family = family;
  if (wxStyle == wxFONTSTYLE_NORMAL) desc->italic = 0;
  else if (wxStyle == wxFONTSTYLE_ITALIC) desc->italic = 1;
  for (int32_t weight = 0; weight <= 2; ++weight)
    if (wxWeightOf(weight) == wxWeight) desc->weight = weight;
  const char *face = faceName ? faceName : "";
  // One byte is reserved for the terminator. A name that fits has its own zero at face[n], so the
  // loop below does not run; for a longer one, n stops on the cut character's first byte, which is
  // then left out too.
  size_t n = std::min(std::strlen(face), sizeof desc->faceName - 1);
  // A UTF-8 continuation byte at the cut belongs to a character cut apart.
  while (n > 0 && (uint8_t(face[n]) & 0xC0) == 0x80) --n;
  std::memcpy(desc->faceName, face, n);
  desc->faceName[n] = 0;
}

int wxCursorOf(int32_t cursor) {
  switch (cursor) {
  case 2:
    return wxCURSOR_WAIT;
  case 3:
    return wxCURSOR_CROSS;
  case 4:
    return wxCURSOR_HAND;
  case 5:
    return wxCURSOR_SIZING;
  default:
    return wxCURSOR_ARROW;
  }
}

// Turns the anchor x into the left edge of the text. With x 100 and width 40, the start is 100 for
// left, 60 for right and 80 for centred. Other alignments leave *startX unset and return false.
bool alignedTextX(int32_t x, int32_t width, int32_t alignment, int32_t *startX) {
  switch (alignment) {
  case 0:
  case 1:
    *startX = x;
    return true;
  case 2:
    *startX = x - width;
    return true;
  case 3:
    *startX = x - width / 2;
    return true;
  default:
    return false;
  }
}

int wxMetricOf(int32_t index) {
  static const int kMetrics[] = {wxSYS_SCREEN_X,     wxSYS_SCREEN_Y,     wxSYS_CAPTION_Y, wxSYS_FRAMESIZE_Y,
                                 wxSYS_VSCROLL_X,    wxSYS_HSCROLL_Y,    wxSYS_BORDER_Y};
  return index >= 0 && index < 7 ? kMetrics[index] : -1;
}

int wxSysColourOf(int32_t index) {
  switch (index) {
  case 0:
    return wxSYS_COLOUR_BTNFACE;
  case 1:
    return wxSYS_COLOUR_3DDKSHADOW;
  case 2:
    return wxSYS_COLOUR_BTNHIGHLIGHT;
  case 3:
    return wxSYS_COLOUR_WINDOW;
  case 5:
    return wxSYS_COLOUR_APPWORKSPACE;
  // Index 4 has no case of its own and lands here with the unknown ones.
  default:
    return wxSYS_COLOUR_WINDOWTEXT;
  }
}

} // namespace LumoWx
