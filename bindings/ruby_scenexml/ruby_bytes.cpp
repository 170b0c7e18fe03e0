// Byte arrays and kind codes from Ruby.
#include "bindings/ruby_scenexml/ruby_bytes.h"

#include <cstdint>

#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_values.h"

namespace TmkLumoCore {

namespace {

VALUE ToUInt32(VALUE v) { return static_cast<VALUE>(static_cast<uint32_t>(NUM2UINT(v))); }
VALUE ToInt32(VALUE v) { return static_cast<VALUE>(static_cast<uint32_t>(NUM2INT(v))); }

VALUE BlocksToArray(VALUE data) {
  const auto &archive = *reinterpret_cast<const QuickArchive *>(data);
  VALUE array = rb_ary_new_capa(static_cast<long>(archive.Capacity()));
  for (unsigned b = 0; b < archive.BlockCount(); ++b) {
    // The archive keeps the block; nothing here needs destroying if a push raises.
    const QuickArchive::Block &block = *archive.BlockAt(static_cast<int>(b));
    for (char byte : block) rb_ary_push(array, INT2FIX(static_cast<unsigned char>(byte)));
  }
  return array;
}

} // namespace

VALUE ArchiveToRubyArray(const QuickArchive &archive) {
  if (archive.BlockCount() == 0) return Qnil;
  VALUE array = Qnil;
  ProtectConversion(BlocksToArray, reinterpret_cast<VALUE>(&archive), &array);
  return array;
}

bool RubyBytesToArchive(VALUE value, QuickArchive &archive) {
  if (!IsRubyClassExactly(value, rb_cArray) || RARRAY_LEN(value) == 0) return false;
  // The length is read again each step: an element's to_int may change the array.
  for (long i = 0; i < RARRAY_LEN(value); ++i) {
    VALUE converted = 0;
    if (!ProtectConversion(ToUInt32, rb_ary_entry(value, i), &converted)) return false;
    archive.PutByte(static_cast<char>(static_cast<uint32_t>(converted) & 0xFFu));
  }
  return true;
}

bool RubyKindCode(VALUE value, int &kind) {
  VALUE converted = 0;
  if (!ProtectConversion(ToInt32, value, &converted)) return false;
  kind = static_cast<int>(static_cast<uint32_t>(converted));
  return true;
}

} // namespace TmkLumoCore
