// The interpreter of frontend_basic_test, with the Tormak stand-in on its
// path, started on the main thread by the first case that needs it and
// finished at the end of the run. Every case runs as a process of its own,
// so the cases of plain C++ do without its start-up.
#pragma once

#include <gtest/gtest.h>

namespace basic_test {

void startPython();

// Cases whose members or set-up call Python.
class PythonCase : public ::testing::Test {
protected:
  PythonCase() { startPython(); }
};

} // namespace basic_test
