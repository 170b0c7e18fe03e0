// The words of each parameter type code.
#include "utils/params/param_type_words.h"

#include "utils/params/plugin_parameter.h"

namespace LUtils {

// Turns a type code into a fixed phrase with a single switch; the results are string literals, so
// they stay valid for the whole run and the caller must not free them.
const char *paramTypeWords(int type) {
  switch (type) {
  case paramtype_int: return "integer";
  case paramtype_float: return "float";
  case paramtype_double: return "double";
  case paramtype_bool: return "boolean";
  case paramtype_vector: return "vector";
  case paramtype_color: return "colour";
  case paramtype_acolor: return "colour with alpha";
  case paramtype_matrix: return "matrix";
  case paramtype_transform: return "transform";
  case paramtype_string: return "string";
  case paramtype_object: return "plug-in";
  case paramtype_texture: return "colour texture";
  case paramtype_list: return "list";
  case paramtype_texture_float: return "float texture";
  case paramtype_texture_int: return "integer texture";
  case paramtype_texture_vector: return "vector texture";
  case paramtype_texture_matrix: return "matrix texture";
  case paramtype_texture_transform: return "transform texture";
  // Codes 1000 to 1005 get the prefix "output: ", so 1001 gives "output: float texture" where 13
  // gives "float texture".
  case paramtype_output_texture: return "output: colour texture";
  case paramtype_output_texture_float: return "output: float texture";
  case paramtype_output_texture_int: return "output: integer texture";
  case paramtype_output_texture_vector: return "output: vector texture";
  case paramtype_output_texture_matrix: return "output: matrix texture";
  case paramtype_output_texture_transform: return "output: transform texture";
  // Also reached by paramtype_unspecified (10000) and by gaps such as 18, so callers must test for
  // null before using the text.
  default: return nullptr;
  }
}

} // namespace LUtils
