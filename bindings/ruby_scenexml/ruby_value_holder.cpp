// The keep-alive store: a typed Ruby object whose mark function pins the
// values C++ holds.
#include "bindings/ruby_scenexml/ruby_value_holder.h"

#include <algorithm>
#include <vector>

namespace TmkLumoCore {

namespace {

// Never freed: holders in static storage may still be destroyed after every
// other static of this library.
std::vector<VALUE> &Entries() {
  static std::vector<VALUE> *entries = new std::vector<VALUE>();
  return *entries;
}

VALUE storeObject = Qnil;
bool storeClosed = false;

void MarkStore(void *) {
  if (storeClosed) return;
  // rb_gc_mark, not the movable form: a held VALUE must not be relocated.
  for (VALUE v : Entries()) rb_gc_mark(v);
}

rb_data_type_t MakeStoreType() {
  rb_data_type_t type{};
  type.wrap_struct_name = "RbSceneXml keep-alive store";
  type.function.dmark = MarkStore;
  return type;
}

const rb_data_type_t kStoreType = MakeStoreType();

void CloseStore(VALUE) {
  storeClosed = true;
  Entries().clear();
}

bool Truthy(VALUE v) { return RTEST(v); }

} // namespace

void CreateKeepAliveArray() {
  if (!NIL_P(storeObject)) return;
  rb_gc_register_address(&storeObject);
  storeObject = TypedData_Wrap_Struct(rb_cObject, &kStoreType, nullptr);
  rb_set_end_proc(CloseStore, Qnil);
}

void KeepRubyValue(VALUE value) {
  if (!Truthy(value) || storeClosed) return;
  Entries().push_back(value);
}

void ReleaseRubyValue(VALUE value) {
  if (!Truthy(value) || storeClosed) return;
  std::vector<VALUE> &entries = Entries();
  auto it = std::find(entries.rbegin(), entries.rend(), value);
  if (it != entries.rend()) entries.erase(std::next(it).base());
}

size_t KeepAliveCount(VALUE value) {
  const std::vector<VALUE> &entries = Entries();
  return static_cast<size_t>(std::count(entries.begin(), entries.end(), value));
}

void RubyValueHolder::Set(VALUE value) {
  if (value == value_) return;
  KeepRubyValue(value);
  ReleaseRubyValue(value_);
  value_ = value;
}

} // namespace TmkLumoCore
