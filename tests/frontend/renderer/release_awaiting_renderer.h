// A renderer for the tests of render()'s wait: its sequence ends only once
// `released` is set, so a render that never served the waiting thread's
// events would not return.
#pragma once

#include <atomic>
#include <thread>

#include "frontend/renderer/advanced_plugin_renderer.h"

namespace render_wait {

class ReleaseAwaitingRenderer : public TmkLumoCore::AdvancedPluginRenderer {
public:
  int renderSequence() override {
    while (!released.load()) std::this_thread::yield();
    return 1;
  }
  std::atomic<bool> released{false};
};

} // namespace render_wait
