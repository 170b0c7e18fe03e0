// The names the host may ask the bridge to import.
#pragma once

#include <string>

namespace TmkLumoCore {

// True for a dotted module name: one or more parts joined by single dots,
// each an ASCII letter or underscore followed by letters, digits and
// underscores. Such a name can only be looked up in the interpreter's own
// search path; it holds no separator, no "..", no leading dot (no relative
// import) and nothing an interpreter would read as code.
bool IsDottedModuleName(const std::string &name);

} // namespace TmkLumoCore
