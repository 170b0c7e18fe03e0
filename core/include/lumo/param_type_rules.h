// Which values a parameter takes, by type code (LumoParameterType), and the
// names scene files give the codes. LumoParameterList::setParameter refuses a
// value these rules do not let in; loaders name the types in their messages.
#pragma once

namespace LUtils {

// The scene-file name of a type code ("paramtype_float",
// "paramtype_output_texture", "paramtype_unspecified"), or null for a code
// that has none.
const char *paramTypeName(int type);
// The code of a scene-file type name, or -1 for a name that is none.
int paramTypeCode(const char *name);

// Whether a parameter declared as `declared` takes a value whose element 0
// reports `value`:
//   int, bool, float, double  int, bool, float, double
//   colour, colour with alpha colour, colour with alpha
//   vector, matrix, transform, string: the same type
//   plug-in                   plug-in and texture links
//   texture inputs            links, and the constants that answer the
//                             texture interface of their kind: colour
//                             textures colours; float ones float, double and
//                             colours (read as their mean); int ones int and
//                             bool; transform ones transforms; vector and
//                             matrix ones no constant
// A nested-list parameter, or one declared with a code that is no value type
// (an output's, paramtype_unspecified), takes anything; so does every
// parameter a value that is itself a nested list or reports no value type:
// their elements are not judged. (Outputs the list refuses as outputs.)
bool paramTypeAccepts(int declared, int value);

} // namespace LUtils
