// The Qt GUI handler's message box, file and folder dialogs, system colours,
// default font and image loading.
#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QPalette>

#include <cstring>

#include "frontend/genwnd_qt/qt_file_filter.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/genwnd_qt/qt_window_access.h"

namespace {

// Hints without a case, among them Monospace and System, give 0.
int32_t familyCodeOf(QFont::StyleHint hint) {
  switch (hint) {
  case QFont::SansSerif: return 4;
  case QFont::Serif: return 2;
  case QFont::TypeWriter: return 6;
  case QFont::Decorative: return 1;
  default: return 0;
  }
}

// Reduces Qt's weight scale to the three codes SetFont understands. DemiBold therefore becomes 2
// and is drawn as Bold when the description is used again; Medium becomes 0.
int32_t weightCodeOf(int weight) {
  if (weight == QFont::Light) return 1;
  if (weight >= QFont::DemiBold && weight <= QFont::Black) return 2;
  return 0;
}

void describeFont(const QFont &font, FontDesc *desc) {
  // A font whose size was set in pixels has no point size, and Qt then reports -1.
  desc->size = font.pointSize();
  desc->family = familyCodeOf(font.styleHint());
  desc->italic = font.style() == QFont::StyleItalic ? 1 : 0;
  desc->weight = weightCodeOf(font.weight());
  copyToBuffer(font.family(), desc->faceName, int32_t(sizeof desc->faceName));
}

// Copies a dialog's answer; an empty answer is a cancel and leaves the
// buffer alone.
void copyChosen(const QString &chosen, char *buffer, int32_t size) {
  if (!chosen.isEmpty()) copyToBuffer(chosen, buffer, size);
}

using FileDialogFunction = QString (*)(QWidget *, const QString &, const QString &, const QString &, QString *,
                                       QFileDialog::Options);

// The default extension names the filter shown first; the filter the user
// ends on is not used.
void runFileDialog(FileDialogFunction dialog, ZO_GUI::GenWnd *parentWnd, char *buffer, int32_t size,
                   const char *caption, const char *filters, const char *defaultExt, const char *defaultPath) {
  // Passed by address, so Qt reads the filter to preselect from it and writes the user's last
  // filter back. To match, it must equal a description as convertFilterList leaves it, without
  // commas.
  QString selected = toQString(defaultExt);
  copyChosen(dialog(widgetOf(parentWnd), toQString(caption), toQString(defaultPath), convertFilterList(filters),
                    &selected, QFileDialog::Options()),
             buffer, size);
}

} // namespace

// For "Images (*.png)", "*.png", "Text, plain (*.txt)", "*.txt" the result is "Images
// (*.png);;Text plain (*.txt)". Qt takes the patterns from the parentheses, so a description has
// to carry its own.
QString convertFilterList(const char *filters) {
  if (!filters) return QString();
  // Ends up on the terminator of the last string, the first of two zeros in a row.
  size_t end = 0;
  while (filters[end] != 0 || filters[end + 1] != 0) end++;
  QStringList kept;
  size_t start = 0;
  // Stops before the last string's terminator, so that string is not added whatever it holds. In a
  // well-formed list it is a pattern list, which would be dropped anyway.
  for (size_t i = 0; i < end; i++) {
    if (filters[i] != 0) continue;
    if (filters[start] != '*') {
      QString piece = QString::fromUtf8(filters + start, qsizetype(i - start));
      kept.append(piece.remove(QLatin1Char(',')));
    }
    start = i + 1;
  }
  return kept.join(QStringLiteral(";;"));
}

int32_t QtGuiHandler::ShowMessageBox(GenWnd *parentWnd, const char *text, const char *caption, uint32_t flags) {
  // Bit 0x4 swaps the OK button for Yes and No, 0x10 adds Cancel to either set, and 0x1 below
  // picks the question form. Flags 0x15 thus ask a question with Yes, No and Cancel.
  QMessageBox::StandardButtons buttons = (flags & 0x4) ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
  if (flags & 0x10) buttons |= QMessageBox::Cancel;
  QWidget *parent = widgetOf(parentWnd);
  const QMessageBox::StandardButton answer =
      (flags & 0x1) ? QMessageBox::question(parent, toQString(caption), toQString(text), buttons)
                    : QMessageBox::information(parent, toQString(caption), toQString(text), buttons);
  // No and Cancel both give 0, so the caller cannot tell them apart.
  switch (answer) {
  case QMessageBox::Yes:
  case QMessageBox::Ok: return 1;
  case QMessageBox::No:
  case QMessageBox::Cancel: return 0;
  default: return -1;
  }
}

int32_t QtGuiHandler::GetSysColor(int32_t index, int32_t *color) {
  QPalette::ColorRole role;
  // Index 4 has no case of its own and gets the window text colour, like an index out of range.
  switch (index) {
  case 0: role = QPalette::Button; break;
  case 1: role = QPalette::Shadow; break;
  case 2: role = QPalette::Highlight; break;
  case 3: role = QPalette::Window; break;
  case 5: role = QPalette::Mid; break;
  default: role = QPalette::WindowText; break;
  }
  *color = int32_t(QApplication::palette().color(role).rgb());
  return 0;
}

int32_t QtGuiHandler::GetDefaultFont(int32_t, FontDesc *font) {
  QFont qfont = QApplication::font();
  // Changes only this copy, not the application's font. familyCodeOf has no case for System, so
  // the family reported is 0.
  qfont.setStyleHint(QFont::System, QFont::PreferDevice);
  describeFont(qfont, font);
  return 1;
}

// The front end never asks for a font chooser: not available.
int32_t QtGuiHandler::ChooseFont(GenWnd *, FontDesc *) { return -1; }

// Returns 1 after a cancel too. The buffer is then untouched, so the caller has to clear it
// beforehand to recognise one.
int32_t QtGuiHandler::OpenFileDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption,
                                     const char *filters, int32_t, const char *defaultExt, const char *defaultPath,
                                     int32_t) {
  runFileDialog(&QFileDialog::getOpenFileName, parentWnd, buffer, size, caption, filters, defaultExt, defaultPath);
  return 1;
}

int32_t QtGuiHandler::SaveFileDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption,
                                     const char *filters, int32_t, const char *defaultExt, const char *defaultPath,
                                     int32_t) {
  runFileDialog(&QFileDialog::getSaveFileName, parentWnd, buffer, size, caption, filters, defaultExt, defaultPath);
  return 1;
}

int32_t QtGuiHandler::FolderDialog(GenWnd *parentWnd, char *buffer, int32_t size, const char *caption, int32_t,
                                   const char *defaultPath) {
  copyChosen(QFileDialog::getExistingDirectory(widgetOf(parentWnd), toQString(caption), toQString(defaultPath),
                                               QFileDialog::ShowDirsOnly),
             buffer, size);
  return 1;
}

// The caller owns the returned array, made with new[]. If the file cannot be read the result is
// null and width and height are not written.
ZO_GUI::PixelRGB *QtGuiHandler::LoadImageFile(const char *path, int32_t *width, int32_t *height) {
  QImage image(toQString(path));
  if (image.isNull()) return nullptr;
  image = image.convertToFormat(QImage::Format_RGB888);
  const int w = image.width(), h = image.height();
  *width = w;
  *height = h;
  auto *pixels = new ZO_GUI::PixelRGB[size_t(w) * size_t(h)];
  for (int row = 0; row < h; row++) {
    // Qt pads rows to four bytes, so they are copied one at a time: at width 5, 15 bytes are taken
    // from a 16-byte row. This relies on PixelRGB being exactly three bytes.
    std::memcpy(pixels + size_t(row) * w, image.constScanLine(row), size_t(w) * 3);
  }
  return pixels;
}
