// The entry point of rbpybridge: the embedded interpreter first, then the
// Ruby module the host's scripts use.
#include "bindings/rbpybridge/python_bridge.h"
#include "bindings/rbpybridge/python_start.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"

extern "C" __attribute__((visibility("default"))) void Init_rbpybridge() {
  TmkLumoCore::InternMethodNames();
  TmkLumoCore::CreateKeepAliveArray();
  TmkLumoCore::StartPython();
  TmkLumoCore::DefinePythonBridgeModule();
}
