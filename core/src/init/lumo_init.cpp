// Start-up and shut-down of the core: a nesting count and the kept GUI handler.
#include "lumo/lumo_init.h"

#include <mutex>

#include "lumo/gui/gui_handler.h"

namespace LUtils {

namespace {

// Recursive: the handler may ask for itself while it initialises.
std::recursive_mutex initLock;
int initCount = 0;
GUIHandler *guiHandler = nullptr;

} // namespace

int lumoInit(int mode, GUIHandler *handler) {
  if (mode != 0 && mode != 1) return 0;
  std::lock_guard<std::recursive_mutex> lock(initLock);
  if (initCount++ > 0) return 1;
  if (mode == 0 && handler) {
    // The handler learns its GUI thread before it is handed to anyone.
    handler->InitGuiThread(0);
    guiHandler = handler;
  }
  return 1;
}

void lumoDone() {
  std::lock_guard<std::recursive_mutex> lock(initLock);
  if (initCount == 0) return;
  if (--initCount == 0) guiHandler = nullptr;
}

GUIHandler *lumoGetGUIHandler() {
  std::lock_guard<std::recursive_mutex> lock(initLock);
  return guiHandler;
}

} // namespace LUtils
