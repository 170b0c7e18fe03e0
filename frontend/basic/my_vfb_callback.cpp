// The frame buffer's notify callback and its save dialog.
#include "frontend/basic/my_vfb_callback.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace TmkLumoCore {

namespace {
// Passes a frame buffer's stop request on as an abort flag, and saves the frame buffer under a
// name picked in a file dialog. The dialog's folder and filter live in function statics, so they
// carry over from one callback object to the next.
const char *const kSaveFilters =
    "Portable Network Graphics (*.png);;Windows bitmap (*.bmp);;Targa image file (*.tga);;"
    "Radiance High-Dynamic Range image (*.hdr);;Silicon Graphics image (*.sgi *.rgb *.rgba);;"
    "JPEG image file (*.jpg *.jpeg);;OpenEXR image file (*.exr);;SoftImage PICT file (*.pic);;"
    "Tagged image file format (*.tif *.tiff);;All files (*.*)";
} // namespace

QString &MyVFBCallback::lastDirectory() {
  static QString directory;
  return directory;
}

QString &MyVFBCallback::lastFilter() {
  // Has to match an entry of kSaveFilters character for character for the dialog to preselect it.
  static QString filter = QStringLiteral("JPEG image file (*.jpg *.jpeg)");
  return filter;
}

void MyVFBCallback::stopRender(LUtils::LumoVFB *) {
  // Without a target set through setAbortTarget the request is dropped.
  if (abortTarget) abortTarget->SetAbort(1);
}

void MyVFBCallback::save(LUtils::LumoVFB *frameBuffer) {
  // The dialog writes the chosen filter back through the last argument.
  const QString name = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Choose file"), lastDirectory(),
                                                    QString::fromLatin1(kSaveFilters), &lastFilter());
  if (name.isEmpty()) return;
  if (frameBuffer) frameBuffer->saveImage(name.toUtf8().constData());
  lastDirectory() = QFileInfo(name).absoluteDir().absolutePath();
}

} // namespace TmkLumoCore
