// QPaintStruct: the Qt drawing surface behind ZO_GUI::PaintStruct, drawing
// through a QPainter that its opener began and ends.
#pragma once

#include "lumo/gui/paint_struct.h"

class QPainter;

// The opener (a wrapper window's paint handler, or GUIHandler::BeginPaint)
// owns the painter and ends it after the surface is gone; the surface keeps
// no state of its own beyond the painter's pen, brush, font, background and
// clip. GUI thread only. The caller keeps GetBits within the surface and
// passes DrawBitmap at least width * 3 * height bytes.
class QPaintStruct : public ZO_GUI::PaintStruct {
public:
  explicit QPaintStruct(QPainter *painter) : painter_(painter) {}
  virtual ~QPaintStruct() { painter_ = nullptr; }
  QPaintStruct(const QPaintStruct &) = delete;
  QPaintStruct &operator=(const QPaintStruct &) = delete;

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
  void DrawCircle(int32_t x, int32_t y, int32_t size) override;
  void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void DrawPaintStruct(ZO_GUI::PaintStruct *other) override;
  void GetTextExtent(const char *text, int32_t *width, int32_t *height) override;
  int32_t GetPixel(int32_t x, int32_t y) override;
  int32_t GetBits(uint8_t *buffer, int32_t width, int32_t height) override;

  QPainter *painter() const { return painter_; }

private:
  QPainter *painter_;
};
