// QtMessageLoop: the message loop of a thread that runs Qt events; the GUI
// handler registers the one instance for its GUI thread.
#pragma once

#include "lumo/gui/message_loop.h"

// Run delivers every Qt event posted to objects of the calling thread.
class QtMessageLoop final : public MessageLoop {
public:
  void Run() override;

  // The process's one instance, made when the library is loaded.
  static QtMessageLoop &instance();
};
