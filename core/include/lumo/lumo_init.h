// Start-up and shut-down of the core, and the GUI handler it keeps.
#pragma once

class GUIHandler;

namespace LUtils {

// Mode 0: a program with a GUI; the handler is kept and its InitGuiThread is
// called on the calling thread, which must be the thread that runs the GUI
// event loop, before anything else uses the handler. Mode 1: no GUI; the
// handler argument is ignored. Calls nest: each lumoInit needs a lumoDone, and
// only the first sets up and the last tears down. Call from the GUI (or main)
// thread. Returns 1, or 0 for an unknown mode (nothing changes).
int lumoInit(int mode, GUIHandler *handler);
// Ends one lumoInit; the last one forgets the handler. Extra calls do nothing.
void lumoDone();
// The handler kept by lumoInit in mode 0, or null.
GUIHandler *lumoGetGUIHandler();

} // namespace LUtils
