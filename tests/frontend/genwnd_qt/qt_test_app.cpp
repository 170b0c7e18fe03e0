// The QApplication of the toolkit tests: made on the test's main thread, which
// becomes the handler's GUI thread.
#include <QApplication>

#include <gtest/gtest.h>

#include "frontend/genwnd_qt/qt_gui_handler.h"

namespace {

class QtAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "frontend_test";
    static char *argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    QtGuiHandler::instance().InitGuiThread(0);
  }
  void TearDown() override {
    delete app;
    app = nullptr;
  }

private:
  QApplication *app = nullptr;
};

const auto *const theEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
