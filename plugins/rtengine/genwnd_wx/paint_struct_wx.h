// PaintStruct_wx: the wx drawing surface behind ZO_GUI::PaintStruct, over a
// device context that a paint handler (or an off-screen owner) made.
#pragma once

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>

#include "lumo/gui/paint_struct.h"

namespace LumoWx {

// GUI thread only. The device context is not owned; an off-screen bitmap
// given at construction is. DrawBitmap reads width * height * 3 bytes.
class PaintStruct_wx : public ZO_GUI::PaintStruct {
public:
  explicit PaintStruct_wx(wxDC *dc, wxBitmap *offscreen = nullptr) : dc(dc), offscreen(offscreen) {}
  virtual ~PaintStruct_wx();
  PaintStruct_wx(const PaintStruct_wx &) = delete;
  PaintStruct_wx &operator=(const PaintStruct_wx &) = delete;

  void SetBrushColor(int32_t color) override;
  void SetPen(int32_t color, int32_t width) override;
  void SetFontDesc(const FontDesc *font) override;
  void SetFont(int32_t size, int32_t family, int32_t italic, int32_t weight, const char *faceName) override;
  void SetDefaultFont() override;
  void SetTextColor(int32_t color) override;
  void SetBackgroundColor(int32_t color) override;
  void DrawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void DrawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius) override;
  void DrawBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *pixels) override;
  void DrawPolygon(const ZO_GUI::Point *points, int32_t count) override;
  void DrawText(int32_t x, int32_t y, const char *text, int32_t alignment, const ZO_GUI::Rect *clip) override;
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  // The circle of the radius around (x, y).
  void DrawCircle(int32_t x, int32_t y, int32_t radius) override;
  void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void DrawPaintStruct(ZO_GUI::PaintStruct *other) override;
  void GetTextExtent(const char *text, int32_t *width, int32_t *height) override;
  int32_t GetPixel(int32_t x, int32_t y) override;
  // Only an off-screen surface has bits (1); a window's surface answers 0
  // and leaves the buffer alone. The part of the request outside the bitmap
  // is left alone too.
  int32_t GetBits(uint8_t *buffer, int32_t width, int32_t height) override;

  wxDC *dc;
  wxBrush brush;
  wxPen pen;
  wxFont font;
  wxBitmap *offscreen;
};

// Fills the toolkit's description of a wx font (see fontDescOf).
void GetFontDesc(const wxFont &font, FontDesc *desc);

// A 0x00RRGGBB colour as wx's and back.
wxColour wxColourOf(int32_t color);
int32_t colorOf(const wxColour &colour);

} // namespace LumoWx
