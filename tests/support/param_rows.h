// A parameter table written as the rows it is specified in, checked against
// the description a loaded plug-in type registered: names in order, type,
// count, default (to the bit), help and hint texts. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "utils/params/plugin_parameter.h"

namespace param_rows {

using namespace LUtils;

// One parameter. value holds a number (int, bool, float), a colour or an
// acolour's components (none for a texture input registered without a
// default); text a string default (null: none). count -1 is a single value,
// 0 a list.
struct Row {
  const char *name;
  int type;
  int count;
  std::vector<double> value;
  const char *text;
  const char *help;
  const char *hints;
};

inline std::string textOr(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

// Expects the type's whole description to be exactly rows.
inline void expectRows(LumoPluginHost &host, uint64_t typeId, const std::vector<Row> &rows) {
  LumoParameterListDesc *pd = host.getParameterDesc(typeId);
  ASSERT_NE(pd, nullptr) << typeId;
  EXPECT_EQ(pd->getNumParams(), int(rows.size())) << typeId;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &r = rows[i];
    SCOPED_TRACE(r.name);
    const int index = int(i);
    ASSERT_EQ(pd->findParam(r.name), index);
    EXPECT_EQ(pd->getParamType(index), r.type);
    EXPECT_EQ(pd->getParamCount(index), r.count);
    EXPECT_EQ(textOr(pd->getParamHelp(index)), textOr(r.help));
    EXPECT_EQ(textOr(pd->getParamHints(index)), textOr(r.hints));
    LumoPluginParameter *def = pd->getParamDefault(index);
    if (r.count == 0) {
      if (def) {
        EXPECT_EQ(def->getCount(0.0), 0);
      }
      continue;
    }
    switch (r.type) {
    case paramtype_int:
    case paramtype_bool:
      ASSERT_NE(def, nullptr);
      EXPECT_EQ(def->getInt(0, 0.0), int(r.value.at(0)));
      break;
    case paramtype_float:
      ASSERT_NE(def, nullptr);
      EXPECT_EQ(def->getFloat(0, 0.0), float(r.value.at(0)));
      break;
    case paramtype_color: {
      ASSERT_NE(def, nullptr);
      const Color c = def->getColor(0, 0.0);
      EXPECT_EQ(c.r, float(r.value.at(0)));
      EXPECT_EQ(c.g, float(r.value.at(1)));
      EXPECT_EQ(c.b, float(r.value.at(2)));
      break;
    }
    case paramtype_string:
      ASSERT_NE(def, nullptr);
      EXPECT_STREQ(def->getString(0, 0.0), r.text);
      break;
    case paramtype_texture: {
      if (r.value.empty()) {
        EXPECT_EQ(def, nullptr);
        break;
      }
      ASSERT_NE(def, nullptr);
      const AColor c = def->getAColor(0, 0.0);
      EXPECT_EQ(c.color.r, float(r.value.at(0)));
      EXPECT_EQ(c.color.g, float(r.value.at(1)));
      EXPECT_EQ(c.color.b, float(r.value.at(2)));
      EXPECT_EQ(c.alpha, float(r.value.at(3)));
      break;
    }
    default: break;
    }
  }
}

} // namespace param_rows
