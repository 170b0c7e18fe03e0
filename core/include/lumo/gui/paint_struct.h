// ZO_GUI::PaintStruct: the drawing surface a window's paint handlers draw on,
// or an off-screen surface from GUIHandler::BeginPaint.
#pragma once

#include "lumo/gui/gui_types.h"

namespace ZO_GUI {

// Used on the GUI thread only; a surface handed to OnPaint or
// OnEraseBackground is valid for that call. Coordinates in pixels, colours
// 0x00RRGGBB with NO_COLOR where noted. Bitmaps are 3 bytes a pixel (red,
// green, blue), rows of width * 3 bytes without padding, top row first.
// No virtual destructor: an implementation deleted through a pointer to it
// declares its own after these operations.
class PaintStruct {
public:
  virtual void SetBrushColor(int32_t color) = 0;         // NO_COLOR: no fill
  virtual void SetPen(int32_t color, int32_t width) = 0; // NO_COLOR: no line
  virtual void SetFontDesc(const FontDesc *font) = 0;
  virtual void SetFont(int32_t size, int32_t family, int32_t italic, int32_t weight, const char *faceName) = 0;
  virtual void SetDefaultFont() = 0;
  virtual void SetTextColor(int32_t color) = 0;
  virtual void SetBackgroundColor(int32_t color) = 0; // NO_COLOR: transparent
  virtual void DrawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void DrawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius) = 0;
  virtual void DrawBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *pixels) = 0;
  virtual void DrawPolygon(const Point *points, int32_t count) = 0;
  // alignment: 2 right (x is the right edge), 3 centred on x, else left; y is
  // the top of the text. clip may be null.
  virtual void DrawText(int32_t x, int32_t y, const char *text, int32_t alignment, const Rect *clip) = 0;
  virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  // Qt back end: top-left corner of the bounding square and its side.
  virtual void DrawCircle(int32_t a, int32_t b, int32_t c) = 0;
  virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // Copies the whole image of an off-screen surface to (0, 0).
  virtual void DrawPaintStruct(PaintStruct *other) = 0;
  virtual void GetTextExtent(const char *text, int32_t *width, int32_t *height) = 0;
  virtual int32_t GetPixel(int32_t x, int32_t y) = 0;
  // Copies width x height pixels out in DrawBitmap's layout; returns 1.
  virtual int32_t GetBits(uint8_t *buffer, int32_t width, int32_t height) = 0;

protected:
  ~PaintStruct() = default;
};

} // namespace ZO_GUI
