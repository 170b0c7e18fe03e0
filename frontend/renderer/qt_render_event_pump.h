// The Qt side of the renderer's wait: while AdvancedPluginRenderer::render
// waits on the thread that runs the application, it serves Qt's events.
#pragma once

namespace TmkLumoCore {

// Installs the Qt event pump for every later render (idempotent). Whatever
// makes or adopts a Qt application and runs renders calls it once.
void installQtRenderEventPump();

} // namespace TmkLumoCore
