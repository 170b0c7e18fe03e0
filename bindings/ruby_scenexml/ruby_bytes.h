// Ruby arguments of the module functions: a stored record given as an Array
// of byte values, and a kind code. Interpreter thread only.
#pragma once

#include "bindings/ruby_scenexml/ruby_api.h"
#include "scenemodel/archive/quick_archive.h"

namespace TmkLumoCore {

// Appends the low 8 bits of each element's unsigned 32-bit conversion to the
// archive (256 gives 00, 511 gives FF). False, appending nothing, unless the
// value is exactly an Array (not a subclass) and not empty. A non-numeric
// element stops the copy with false and leaves the interpreter's TypeError
// pending for the calling script (ruby_protect.h).
bool RubyBytesToArchive(VALUE value, QuickArchive &archive);

// Every byte of every block of the archive, the tail of the last block
// after the written bytes included, as an Array of Integers (4096 per
// block); nil for an archive without blocks, or when the Array could not be
// made (the raise is then pending).
VALUE ArchiveToRubyArray(const QuickArchive &archive);

// The kind code through the interpreter's 32-bit conversion; false with the
// raise pending for a value that is not numeric or does not fit.
bool RubyKindCode(VALUE value, int &kind);

} // namespace TmkLumoCore
