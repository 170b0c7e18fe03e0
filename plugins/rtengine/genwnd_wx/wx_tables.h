// The wx back end's fixed translations: toolkit style bits to wx styles,
// scroll steps, font fields, cursors and text placement. Plain values, so
// they can be checked without a display.
#pragma once

#include <cstdint>

#include "lumo/gui/gui_types.h"

namespace LumoWx {

// Toolkit style and extended style of a plain window to its wx style; the
// double-buffer bit 0x4000 is not a wx style and never appears here.
long windowStyle(uint32_t style, uint32_t exStyle, bool child);
// A plain window is a child unless its style has 0x1 without 0x8.
bool isChildStyle(uint32_t style);
// The double-buffer argument of the factories: 0 or 0x4000.
inline int doubleBufferFlag(uint32_t style) { return int(style & 0x4000u); }

// Control kinds of the back end, chosen by class name at creation.
enum ControlKind : int32_t {
  WX_KIND_TOP = 0,
  WX_KIND_CHILD = 1,
  WX_KIND_COMBO_BOX = 2,
  WX_KIND_EDIT_BOX = 3,
  WX_KIND_CHECK_BOX = 4,
  WX_KIND_REPORT_VIEW = 5,
  WX_KIND_BUTTON = 6,
  WX_KIND_DELETE_AT_ONCE = 7,
  WX_KIND_STATIC = 10,
  WX_KIND_DIALOG = 11,
};
// The control kind a class name selects, or -1 for a plain window.
int32_t controlKind(const char *className);
long controlStyle(int32_t kind, uint32_t style);

// Scroll requests of a child window's scroll bar.
enum ScrollRequest { SCROLL_LINE_UP, SCROLL_LINE_DOWN, SCROLL_PAGE_UP, SCROLL_PAGE_DOWN, SCROLL_THUMB_RELEASE };
// The position a request leads to from pos in a bar of range with the
// window's page and line steps (eventPos: the thumb's position).
int32_t scrollTarget(ScrollRequest request, int32_t pos, int32_t range, int32_t page, int32_t line, int32_t eventPos);

// Toolkit font fields to wx's family, style and weight values.
int wxFamilyOf(int32_t family);
int wxStyleOf(int32_t italic);
int wxWeightOf(int32_t weight);
// The toolkit family of a wx family, or -1 for one without a toolkit value.
int32_t familyOfWx(int wxFamily);

// The toolkit's description of a font of wx's point size, family, style,
// weight and face name (UTF-8). A family, style or weight without a toolkit
// value leaves that field as it was; the face name is cut to at most 99
// bytes, never inside a character.
void fontDescOf(int pointSize, int wxFamily, int wxStyle, int wxWeight, const char *faceName, FontDesc *desc);

// The wx stock cursor of a toolkit cursor type.
int wxCursorOf(int32_t cursor);

// The x a text of the given width starts at for an alignment, or false
// where the alignment draws nothing.
bool alignedTextX(int32_t x, int32_t width, int32_t alignment, int32_t *startX);

// The wx system metric and colour indices behind the toolkit's, or -1.
int wxMetricOf(int32_t index);
int wxSysColourOf(int32_t index);

// The name of the native command that asks a window to run OnCreate.
constexpr int kCreateEventId = 200000000;

} // namespace LumoWx
