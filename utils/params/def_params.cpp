// Interface answers and value storage of the constant parameters.
#include "utils/params/def_params.h"

#include <cmath>
#include <cstring>
#include <new>

namespace LUtils {

namespace {
// Null when text is null or the copy cannot be allocated.
char *copyText(const char *text) {
  // Null is kept apart from empty text: "" yields a one-byte copy holding just the terminator.
  if (!text) return nullptr;
  // The extra one counts the terminating zero, so memcpy brings it along: "abc" gives n = 4.
  size_t n = strlen(text) + 1;
  char *copy = new (std::nothrow) char[n];
  if (copy) memcpy(copy, text, n);
  return copy;
}
} // namespace

// Both parts forward to this object and hold no value themselves, so a number set through
// settable_ is what texture_ returns on the next read.
DefIntParam::DefIntParam(const char *name, int value)
    : DefParamBase(name), settable_(this, this), texture_(this, this), value_(value) {}

// The answer points at a member of this parameter: it is valid only as long as the parameter
// lives, and the caller must not delete it.
PluginInterface *DefIntParam::newInterface(uint64_t id) {
  if (id == EXT_TEXTURE_INT) return &texture_;
  if (id == EXT_SETTABLE_PARAM) return &settable_;
  return PluginBase::newInterface(id);
}

DefFloatParam::DefFloatParam(const char *name, float value)
    : DefParamBase(name), settable_(this, this), texture_(this, this), value_(value) {}

// The sign does not matter: -0.5 gives 1, while 1e-13 gives 0. NaN fails the comparison and so
// also gives 0.
int DefFloatParam::getBool(int, double) { return std::fabs(double(value_)) >= 1e-12 ? 1 : 0; }

PluginInterface *DefFloatParam::newInterface(uint64_t id) {
  if (id == EXT_TEXTURE_FLOAT) return &texture_;
  if (id == EXT_SETTABLE_PARAM) return &settable_;
  return PluginBase::newInterface(id);
}

int DefRealParam::getBool(int, double) { return std::fabs(value_) >= 1e-12 ? 1 : 0; }

// No settable part exists here, so a request for EXT_SETTABLE_PARAM goes on to PluginBase like any
// other id.
PluginInterface *DefRealParam::newInterface(uint64_t id) {
  if (id == EXT_TEXTURE_FLOAT) return static_cast<TextureFloatInterface *>(this);
  return PluginBase::newInterface(id);
}

DefColorParam::DefColorParam(const char *name, const Color &value)
    : DefParamBase(name), settable_(this, this), texture_(this, this), value_(value) {}

PluginInterface *DefColorParam::newInterface(uint64_t id) {
  if (id == EXT_TEXTURE) return &texture_;
  if (id == EXT_SETTABLE_PARAM) return &settable_;
  return PluginBase::newInterface(id);
}

DefAColorParam::DefAColorParam(const char *name, const AColor &value)
    : DefParamBase(name), settable_(this, this), texture_(this, this), value_(value) {}

PluginInterface *DefAColorParam::newInterface(uint64_t id) {
  if (id == EXT_TEXTURE) return &texture_;
  if (id == EXT_SETTABLE_PARAM) return &settable_;
  return PluginBase::newInterface(id);
}

DefTransformParam::DefTransformParam(const char *name, const Transform &value)
    : DefParamBase(name), texture_(this, this), value_(value) {}

PluginInterface *DefTransformParam::newInterface(uint64_t id) {
  if (id == EXT_TEXTURE_TRANSFORM) return &texture_;
  return PluginBase::newInterface(id);
}

DefPluginParam::DefPluginParam(const char *name, PluginBase *plugin, const char *outName)
    : DefParamBase(name), settable_(this, this), outName_(outName), plugin_(plugin) {}

// The out name is written even when the plug-in is null. It stays the one given at construction,
// since setUserObject replaces plugin_ alone.
PluginBase *DefPluginParam::getObject(int, double, const char **outName) {
  if (outName) *outName = outName_;
  return plugin_;
}

PluginInterface *DefPluginParam::newInterface(uint64_t id) {
  if (id == EXT_SETTABLE_PARAM) return &settable_;
  return PluginBase::newInterface(id);
}

// If the copy cannot be allocated, text_ is null, which getString reports just as it does for a
// null text.
DefStringParam::DefStringParam(const char *name, const char *text)
    : DefParamBase(name), settable_(this, this), text_(copyText(text)) {}

DefStringParam::~DefStringParam() { delete[] text_; }

void DefStringParam::setString(const char *text, int, double) {
  // Copy first: text may be the stored copy itself.
  char *copy = copyText(text);
  // Pointers that getString returned earlier are invalid from here on; callers must fetch the text
  // again.
  delete[] text_;
  // After a failed allocation this stores null, so the old text is not kept.
  text_ = copy;
}

PluginInterface *DefStringParam::newInterface(uint64_t id) {
  if (id == EXT_SETTABLE_PARAM) return &settable_;
  return PluginBase::newInterface(id);
}

} // namespace LUtils
