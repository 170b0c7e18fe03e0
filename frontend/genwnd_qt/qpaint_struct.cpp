// Qt drawing surface: toolkit colours, fonts, shapes, text and byte bitmaps
// turned into painter state and painter calls.
#include "frontend/genwnd_qt/qpaint_struct.h"

#include "frontend/genwnd_qt/qt_window_access.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The alpha is left out, so the result is opaque. NO_COLOR gets no special treatment here: callers
// for which it means "no colour" go through toQColorOrNone or test for it first.
QColor toQColor(int32_t c) { return QColor(ZO_GUI::colorRed(c), ZO_GUI::colorGreen(c), ZO_GUI::colorBlue(c)); }

// For the operations where -1 means no colour.
QColor toQColorOrNone(int32_t c) { return c == ZO_GUI::NO_COLOR ? QColor(255, 255, 255, 0) : toQColor(c); }

} // namespace

// NO_COLOR becomes a fully transparent brush, so shapes drawn afterwards keep their outline but
// show no fill.
void QPaintStruct::SetBrushColor(int32_t color) { painter_->setBrush(QBrush(toQColorOrNone(color), Qt::SolidPattern)); }

// Lines, outlines and text share the painter's single pen, so this also changes the colour of text
// drawn later, until SetTextColor replaces the pen.
void QPaintStruct::SetPen(int32_t color, int32_t width) {
  // Qt does not support negative pen widths, so they become 0, which Qt draws as a one-pixel line
  // whatever the painter's scaling.
  painter_->setPen(QPen(QBrush(toQColorOrNone(color)), std::max(width, 0), Qt::SolidLine));
}

void QPaintStruct::SetFontDesc(const FontDesc *font) {
  SetFont(font->size, font->family, font->italic, font->weight, font->faceName);
}

// The size is in points and the family code is ignored, so the face name alone picks the typeface.
// Only italic == 1 slants the text.
void QPaintStruct::SetFont(int32_t size, int32_t /*family*/, int32_t italic, int32_t weight, const char *faceName) {
  QFont font(toQString(faceName), size);
  font.setItalic(italic == 1);
  // These are the codes weightCodeOf produces for the default font: 0 normal, 1 light, 2 bold.
  // Another value keeps the weight the new QFont started with.
  switch (weight) {
  case 0: font.setWeight(QFont::Normal); break;
  case 1: font.setWeight(QFont::Light); break;
  case 2: font.setWeight(QFont::Bold); break;
  default: break;
  }
  painter_->setFont(font);
}

void QPaintStruct::SetDefaultFont() { painter_->setFont(QGuiApplication::font()); }

// Replaces the whole pen, not just its colour: a width given to SetPen before is lost, and lines
// drawn next are one pixel wide in the text colour.
void QPaintStruct::SetTextColor(int32_t color) { painter_->setPen(QPen(toQColor(color))); }

// Decides whether text is drawn on a filled box. NO_COLOR only switches the filling off and leaves
// the stored background brush as it was.
void QPaintStruct::SetBackgroundColor(int32_t color) {
  if (color == ZO_GUI::NO_COLOR) {
    painter_->setBackgroundMode(Qt::TransparentMode);
    return;
  }
  painter_->setBackgroundMode(Qt::OpaqueMode);
  painter_->setBackground(QBrush(toQColor(color), Qt::SolidPattern));
}

// With left 10 and right 30 the width is 20. Qt strokes a one-pixel outline from column 10 through
// column 30, so the right edge is included.
void QPaintStruct::DrawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DrawRect(left, top, right - left, bottom - top);
}

void QPaintStruct::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  painter_->drawRect(x, y, width, height);
}

void QPaintStruct::DrawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t radius) {
  // AbsoluteSize makes the radius a length in painter units; the relative mode would read it as a
  // percentage of the rectangle's size.
  painter_->drawRoundedRect(QRect(x, y, width, height), radius, radius, Qt::AbsoluteSize);
}

void QPaintStruct::DrawBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t *pixels) {
  if (width <= 0 || height <= 0 || !pixels) return;
  // The explicit row length keeps rows unpadded: without it Qt expects each
  // row to start on a 4-byte boundary.
  QImage image(pixels, width, height, qsizetype(width) * 3, QImage::Format_RGB888);
  // Only the part inside the painter's window is copied and drawn. For x = -5 and width 20 the
  // target starts at 0 and is 15 wide, and the source below starts at column 5 of the bitmap.
  QRect target = QRect(x, y, width, height).intersected(painter_->window());
  if (target.isEmpty()) return;
  QRect source(target.x() - x, target.y() - y, target.width(), target.height());
  painter_->drawImage(target.topLeft(), image.copy(source));
}

// Qt joins the last point to the first. With the odd-even rule, an area the outline encloses twice
// stays unfilled.
void QPaintStruct::DrawPolygon(const ZO_GUI::Point *points, int32_t count) {
  if (!points || count <= 0) return;
  QPolygon polygon(count);
  for (int32_t i = 0; i < count; i++) polygon.setPoint(i, points[i].x, points[i].y);
  painter_->drawPolygon(polygon, Qt::OddEvenFill);
}

// x is the left edge, right edge (alignment 2) or centre (alignment 3) of the text, and y is its
// top, not its baseline. For x = 100 and a text 40 wide the box starts at 100, 60 or 80. The width
// is measured with the painter's current font, so the font has to be set first.
void QPaintStruct::DrawText(int32_t x, int32_t y, const char *text, int32_t alignment, const ZO_GUI::Rect *clip) {
  int32_t w = 0, h = 0;
  GetTextExtent(text, &w, &h);
  QRect box(x, y, w, h);
  int flags = Qt::AlignLeft;
  if (alignment == 2) {
    box.moveLeft(x - w);
    flags = Qt::AlignRight;
  } else if (alignment == 3) {
    box.moveLeft(x - w / 2);
    flags = Qt::AlignCenter;
  }
  // Narrowing the box limits this one text and leaves the painter's own clip, set by SetClipRect,
  // unchanged.
  if (clip) box = box.intersected(QRect(clip->x, clip->y, clip->width, clip->height));
  painter_->drawText(box, flags, toQString(text));
}

void QPaintStruct::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { painter_->drawLine(x1, y1, x2, y2); }

// x and y are the top left corner of the enclosing square, not the centre, and size is the
// diameter.
void QPaintStruct::DrawCircle(int32_t x, int32_t y, int32_t size) { painter_->drawEllipse(QRect(x, y, size, size)); }

void QPaintStruct::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // ReplaceClip drops the previous clip rectangle instead of intersecting with it, so a later call
  // can widen the area again.
  painter_->setClipRect(QRect(left, top, right - left, bottom - top), Qt::ReplaceClip);
}

void QPaintStruct::DrawPaintStruct(ZO_GUI::PaintStruct *other) {
  auto *surface = dynamic_cast<QPaintStruct *>(other);
  if (!surface || !surface->painter_) return;
  QPaintDevice *device = surface->painter_->device();
  // The cast to QPixmap below is valid only after this check. A surface that paints on a widget or
  // an image is skipped.
  if (!device || device->devType() != QInternal::Pixmap) return;
  painter_->drawPixmap(0, 0, *static_cast<QPixmap *>(device));
}

// Measures one line in the painter's current font. The height comes from the font alone, so an
// empty text still has one, and either output may be null.
void QPaintStruct::GetTextExtent(const char *text, int32_t *width, int32_t *height) {
  QFontMetrics metrics = painter_->fontMetrics();
  if (width) *width = metrics.horizontalAdvance(toQString(text));
  if (height) *height = metrics.height();
}

int32_t QPaintStruct::GetPixel(int32_t, int32_t) { return 0; }

// Fills the buffer with tightly packed three-byte RGB rows, top row first. The result is 1 on each
// path, including those that leave the buffer untouched.
int32_t QPaintStruct::GetBits(uint8_t *buffer, int32_t width, int32_t height) {
  if (!buffer || width <= 0 || height <= 0) return 1;
  QPaintDevice *device = painter_->device();
  QImage image;
  switch (device ? device->devType() : 0) {
  case QInternal::Widget: {
    // A widget is painted only from its paint handler, and the snapshot
    // paints it again: the GetBits of that nested paint must not snapshot
    // once more, or the paints would never end. It leaves the buffer alone.
    thread_local std::vector<QWidget *> grabbing;
    auto *widget = static_cast<QWidget *>(device);
    if (std::find(grabbing.begin(), grabbing.end(), widget) != grabbing.end()) return 1;
    // A stack rather than a flag: grabbing one widget can paint others whose handlers call GetBits
    // in turn. Each nested call pops its own entry before the outer one resumes.
    grabbing.push_back(widget);
    image = widget->grab(QRect(0, 0, width, height)).toImage();
    grabbing.pop_back();
    break;
  }
  case QInternal::Pixmap: image = static_cast<QPixmap *>(device)->toImage(); break;
  case QInternal::Image: image = *static_cast<QImage *>(device); break;
  default: return 1;
  }
  // Widgets, pixmaps and images may use other pixel layouts; the copy below counts on three bytes
  // a pixel.
  image = image.convertToFormat(QImage::Format_RGB888);
  // Row by row: Qt pads each row to 4 bytes, and the surface may be larger
  // than the part asked for.
  const int rows = std::min(height, int32_t(image.height()));
  // The step between buffer rows stays width * 3 even if the surface is narrower. Asked for 100
  // pixels of an 80 pixel image, each row gets 240 bytes, starts 300 bytes after the last one, and
  // its tail is not written.
  const size_t rowBytes = size_t(std::min(width, int32_t(image.width()))) * 3;
  for (int row = 0; row < rows; row++) {
    std::memcpy(buffer + size_t(row) * width * 3, image.constScanLine(row), rowBytes);
  }
  return 1;
}
