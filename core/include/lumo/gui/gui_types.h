// Value types and encodings shared by every window-toolkit back end: points,
// rectangles, cursor shapes, popup-menu entries and font descriptions.
#pragma once

#include <cstdint>

namespace ZO_GUI {

// Pixels. Client coordinates start at the top-left corner of a window's
// client area, x to the right and y downwards.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// Top-left corner and size, in pixels.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Any value not listed shows the arrow.
enum CursorType : int32_t {
  CURSOR_ARROW = 1,
  CURSOR_WAIT = 2,
  CURSOR_CROSS = 3,
  CURSOR_OPEN_HAND = 4,
  CURSOR_SIZE_ALL = 5,
};

// One pixel of the byte bitmaps the toolkit hands out (red, green, blue).
struct PixelRGB {
  uint8_t r, g, b;
};
static_assert(sizeof(PixelRGB) == 3, "pixel arrays are 3 bytes a pixel");

// Window kind codes the Qt back end stores in GenWnd::kind.
enum WindowKind : int32_t {
  KIND_OVERLAPPED = 0,
  KIND_CHILD = 1,
  KIND_COMBO_BOX = 2,
  KIND_EDIT_BOX = 3,
  KIND_CHECK_BOX = 4,
  KIND_REPORT_VIEW = 5,
  KIND_GRID_VIEW = 6,
  KIND_BUTTON = 7,
  KIND_UNCREATED = 9,
  KIND_STATIC = 11,
  KIND_DIALOG = 12,
  KIND_DESTROYED = 1000,
};

// Scroll-bar names.
enum ScrollBarName : int32_t { SCROLL_VERT = 0, SCROLL_HORZ = 1 };

// A colour is 0x00RRGGBB (the top byte is ignored); where an operation allows
// it, NO_COLOR means a transparent brush, pen or text background.
constexpr int32_t NO_COLOR = -1;
constexpr int32_t colorRed(int32_t c) { return (c >> 16) & 0xFF; }
constexpr int32_t colorGreen(int32_t c) { return (c >> 8) & 0xFF; }
constexpr int32_t colorBlue(int32_t c) { return c & 0xFF; }

} // namespace ZO_GUI

// One popup-menu entry, passed by value. type 1 makes the entry checkable.
struct MenuItem {
  int32_t id = 0;
  const char *text = nullptr;
  int32_t type = 0;
  int32_t reserved = 0;
};

// A font. family: 0 default, 1 decorative, 2 roman, 3 script, 4 swiss,
// 5 modern, 6 teletype; italic: 1 italic; weight: 0 normal, 1 light, 2 bold.
struct FontDesc {
  int32_t size = 0; // points
  int32_t family = 0;
  int32_t italic = 0;
  int32_t weight = 0;
  char faceName[100] = {};
};

namespace ZO_GUI {
using ::FontDesc;
using ::MenuItem;
} // namespace ZO_GUI
