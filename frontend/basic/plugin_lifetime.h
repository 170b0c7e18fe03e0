// PluginLifetime: tells Python wrappers of a manager's plug-ins whether the
// plug-ins they point at still exist, and keeps the parameter objects those
// plug-ins were given alive for as long as the plug-ins are.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "frontend/python/gil_guard.h"

namespace TmkLumoCore {

// One generation of a manager's plug-ins. `alive` turns false when the
// manager deletes them; `kept` holds references to Python objects (the
// parameters handed to those plug-ins), dropped under the interpreter lock
// with the token.
class PluginToken {
public:
  PluginToken() = default;
  ~PluginToken() {
    if (kept_.empty() || !Py_IsInitialized()) return;
    GILGuard gil;
    for (PyObject *o : kept_) Py_XDECREF(o);
  }
  PluginToken(const PluginToken &) = delete;
  PluginToken &operator=(const PluginToken &) = delete;

  bool alive() const { return alive_.load(std::memory_order_acquire); }
  void kill() { alive_.store(false, std::memory_order_release); }
  // Takes a new reference to o; needs the interpreter lock.
  void keep(PyObject *o) {
    Py_XINCREF(o);
    kept_.push_back(o);
  }

private:
  std::atomic<bool> alive_{true};
  std::vector<PyObject *> kept_;
};

// Mixed into every manager class that Python sees. invalidate may run on any
// thread (the render worker clears the manager); current runs on the caller's
// thread with the interpreter lock and drops generations retired meanwhile.
class PluginLifetime {
public:
  virtual ~PluginLifetime() { invalidate(); }

  std::shared_ptr<PluginToken> current() {
    std::vector<std::shared_ptr<PluginToken>> retired;
    std::shared_ptr<PluginToken> now;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      retired.swap(retired_);
      now = token_;
    }
    return now;
  }
  // Every wrapper of the present plug-ins is dead from now on.
  void invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    token_->kill();
    retired_.push_back(token_);
    token_ = std::make_shared<PluginToken>();
  }

private:
  std::mutex mutex_;
  std::shared_ptr<PluginToken> token_ = std::make_shared<PluginToken>();
  std::vector<std::shared_ptr<PluginToken>> retired_;
};

} // namespace TmkLumoCore
