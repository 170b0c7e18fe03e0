// The names of parameter types in words, as the plug-in reference and
// PyLumo's parameter descriptions show them to users.
#pragma once

namespace LUtils {

// "integer", "float", "colour texture", "output: float texture", ... for a
// LumoParameterType code; null for a code that is none.
const char *paramTypeWords(int type);

} // namespace LUtils
