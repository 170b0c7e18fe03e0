// The interface-id registry and the core's start-up count.
#include <gtest/gtest.h>

#include <vector>

#include "lumo/interface_ids.h"
#include "lumo/lumo_init.h"

using namespace LUtils;

namespace {

TEST(InterfaceRegistry, NamesAreTheRegisteredOnesAndUnnamedRowsGiveNull) {
  struct Row {
    uint64_t id;
    const char *name;
  };
  // Ids are 64 bits wide and must be matched whole. A lookup cut to 32 bits would turn
  // 0x1'7776FFFF into 0x7776FFFF and wrongly answer EXT_LUMO_PLUGIN.
  const std::vector<Row> rows = {
      {0x7776FFFF, "EXT_LUMO_PLUGIN"},
      {0x77770003, "EXT_STATIC_GEOM_SOURCE"},
      {0x77780002, "EXT_TEXTURE"}, // shared with EXT_UVWGEN
      {0x7782F8E6, "EXT_TEXTURE_VECTOR"},
      {0xBABADED3, "EXT_SETTABLE_PARAM"},
      {0x2005072410, "EXT_VOLUMETRIC"},
      {0x2EC72C18D2, "EXT_KEL_VOLUME_PROVIDER"},
      {0xBABADED00001, "EXT_INTERPOLATING"},
      {0xBAD7832AA901, "EXT_MESH_INFO"},
      {0x77A21D29, nullptr}, // scene access: unnamed
      {0x77915061, nullptr},
      {0xFFFF0001, nullptr},
      {0xFFFF0002, nullptr},
      {0xFFFF1001, nullptr},
      {0x2008031100, nullptr},
      {0x1'7776FFFF, nullptr}, // right lower half, wrong upper half
      {0x08031100, nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.id);
    // Names are compared as text, so the registry may return any pointer to the right characters;
    // an unnamed id must give a null pointer, not an empty string.
    if (r.name) EXPECT_STREQ(interfaceName(r.id), r.name);
    else EXPECT_EQ(interfaceName(r.id), nullptr);
  }
  // Both constants share one value, so a lookup by id can give only one name, EXT_TEXTURE in the
  // table above.
  EXPECT_EQ(EXT_TEXTURE, EXT_UVWGEN);
  EXPECT_EQ(EXT_PHOTON_LIGHT_MANAGER, 0xFFFF1001u);
}

TEST(CoreStartUp, NestedCallsCountAndOnlyKnownModesStart) {
  EXPECT_EQ(lumoInit(2, nullptr), 0);
  EXPECT_EQ(lumoInit(-1, nullptr), 0);
  lumoDone(); // without a start: nothing
  EXPECT_EQ(lumoInit(1, nullptr), 1);
  EXPECT_EQ(lumoInit(1, nullptr), 1);
  EXPECT_EQ(lumoGetGUIHandler(), nullptr);
  // One call for each successful start; the refused modes 2 and -1 need none.
  lumoDone();
  lumoDone();
  EXPECT_EQ(lumoGetGUIHandler(), nullptr);
}

} // namespace
