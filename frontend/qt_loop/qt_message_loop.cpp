// The Qt message loop: sends the calling thread's posted events.
#include "frontend/qt_loop/qt_message_loop.h"

#include <QCoreApplication>

namespace {
QtMessageLoop theQtMessageLoop;
}

void QtMessageLoop::Run() { QCoreApplication::sendPostedEvents(); }

QtMessageLoop &QtMessageLoop::instance() { return theQtMessageLoop; }
