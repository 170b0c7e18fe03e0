// The harness of the texture library tests: a texture made from its
// parameter table, given parameter values and started on a fixture renderer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/plugins/textures/base/texture_fixtures.h"

namespace TexFixtures {

// A texture of type T made by a descriptor over T's parameter table, the
// parameter values it is given (kept alive here) and a renderer to start it
// with; start() runs renderBegin and frameBegin, the destructor renderEnd.
template <class T> class TexHarness {
public:
  explicit TexHarness(int threads = 2) : renderer(threads) {}
  ~TexHarness() {
    if (started) tex->renderEnd(&renderer);
  }
  TexHarness(const TexHarness &) = delete;
  TexHarness &operator=(const TexHarness &) = delete;

  void set(LumoPluginParameter *p) {
    held.emplace_back(p);
    ASSERT_EQ(tex->setParameter(p), 1) << p->getName();
  }
  void setInt(const char *name, int v) { set(new DefIntParam(name, v)); }
  void setFloat(const char *name, double v) { set(new DefRealParam(name, v)); }
  void setColor(const char *name, const Color &c) { set(new DefColorParam(name, c)); }
  void setLink(const char *name, PluginBase *obj) { set(new DefPluginParam(name, obj)); }
  void start() {
    if (!started) tex->renderBegin(&renderer);
    started = true;
    tex->frameBegin(&renderer);
  }
  T *operator->() { return tex.get(); }

  LumoSDK::TableOf<T> table;
  UserPluginDesc<T> desc{"TexHarness", 0x77F1FFF0, &table, {EXT_TEXTURE, EXT_TEXTURE_FLOAT, EXT_LUMO_PLUGIN}};
  FixtureRenderer renderer;
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
  std::unique_ptr<T> tex{make<T>(desc)};
  bool started = false;
};

} // namespace TexFixtures
