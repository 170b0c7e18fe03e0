// MessageLoop: a message pump a thread registers with GUIHandler so that it
// keeps its own messages flowing while it waits for the GUI thread.
#pragma once

// Run is called only on the thread that registered the loop, while that
// thread waits in GUIHandler::Execute. It must process what is pending and
// return; it must not add or remove loops, nor wait for a thread that calls
// GUIHandler::Execute.
class MessageLoop {
public:
  virtual void Run() = 0;

protected:
  ~MessageLoop() = default;
};
