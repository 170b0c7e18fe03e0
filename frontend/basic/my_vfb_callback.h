// MyVFBCallback: the front end's notify callback of a core frame buffer: the
// parent of its dialogs, the save dialog, and stop requests passed on to the
// render's progress callback.
#pragma once

#include <QString>

#include "lumo/gui/message_loop.h"
#include "lumo/lumo_vfb.h"
#include "utils/messages/progress_callback.h"

namespace TmkLumoCore {

// stopRender may come from the GUI thread while a render runs; the progress
// callback's abort flag carries it to the render threads. save runs on the
// GUI thread.
class MyVFBCallback : public LUtils::LumoVFBNotifyCallback, public MessageLoop {
public:
  explicit MyVFBCallback(void *parent = nullptr) : parentWindow(parent) {}
  ~MyVFBCallback() override = default;

  void stopRender(LUtils::LumoVFB *) override;
  // Asks for a file name and saves the frame buffer there; cancelling writes
  // nothing and keeps the last folder.
  void save(LUtils::LumoVFB *frameBuffer) override;
  void *getParentWindow() override { return parentWindow; }
  virtual void setAbortTarget(LUtils::ProgressCallback *callback) { abortTarget = callback; }
  void Run() override {}

  // The save dialog's remembered folder and filter (process-wide).
  static QString &lastDirectory();
  static QString &lastFilter();

private:
  LUtils::ProgressCallback *abortTarget = nullptr;
  void *parentWindow;
};

} // namespace TmkLumoCore
