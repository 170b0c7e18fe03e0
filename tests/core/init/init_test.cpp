// lumoInit in GUI mode: the handler learns its GUI thread once, first, on the
// calling thread, and is what lumoGetGUIHandler hands out until the last
// lumoDone.
#include <gtest/gtest.h>

#include <thread>

#include "lumo/lumo_init.h"
#include "tests/core/gui_handler_stub.h"

using namespace LUtils;

namespace {

class RecordingHandler : public GUIHandlerStub {
public:
  bool InitGuiThread(int32_t) override {
    calls++;
    thread = std::this_thread::get_id();
    return true;
  }
  int calls = 0;
  std::thread::id thread;
};

TEST(CoreStartUp, GuiModeInitialisesTheHandlerOnTheCallingThreadOnce) {
  RecordingHandler handler, second;
  ASSERT_EQ(lumoInit(0, &handler), 1);
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.thread, std::this_thread::get_id());
  EXPECT_EQ(lumoGetGUIHandler(), &handler);
  // A nested start keeps the first handler and calls nobody.
  ASSERT_EQ(lumoInit(0, &second), 1);
  EXPECT_EQ(second.calls, 0);
  EXPECT_EQ(lumoGetGUIHandler(), &handler);
  lumoDone();
  EXPECT_EQ(lumoGetGUIHandler(), &handler);
  lumoDone();
  EXPECT_EQ(lumoGetGUIHandler(), nullptr);
  EXPECT_EQ(handler.calls, 1);
}

TEST(CoreStartUp, ConsoleModeTakesNoHandler) {
  RecordingHandler handler;
  ASSERT_EQ(lumoInit(1, &handler), 1);
  EXPECT_EQ(handler.calls, 0);
  EXPECT_EQ(lumoGetGUIHandler(), nullptr);
  lumoDone();
}

} // namespace
