// The Qt event pump of the renderer's wait.
#include "frontend/renderer/qt_render_event_pump.h"

#include <QCoreApplication>
#include <QThread>

#include "frontend/renderer/advanced_plugin_renderer.h"

namespace TmkLumoCore {

namespace {

void serveQtEvents() { QCoreApplication::processEvents(); }

// Only the thread that runs the application serves its events.
RenderEventPump qtPumpForThisThread() {
  QCoreApplication *app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread() ? serveQtEvents : nullptr;
}

} // namespace

void installQtRenderEventPump() { setRenderEventPumpSource(qtPumpForThisThread); }

} // namespace TmkLumoCore
