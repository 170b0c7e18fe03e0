// List parameters: typed lists and their views, plug-in and string lists,
// and the nested mapping-channel and multi-material lists walked by depth.
#include <gtest/gtest.h>

#include <cstring>

#include "utils/params/list_params.h"
#include "utils/params/map_channel_param.h"
#include "utils/params/mtl_multi_param.h"

using namespace LUtils;

// Checks what list parameters answer to count, type and element queries while openList and
// closeList move them between levels. A flat list gives its elements at the top level, and the
// nested channel and material lists choose their answer from the indices opened so far. The open
// level is state kept inside the parameter, so a test must match each openList with a closeList
// before it can read the top level again.
TEST(DefIntListParam, ElementsViewAndOpenLevel) {
  DefIntListParam p("ints");
  p.setCount(3);
  *p.item(0) = 4;
  *p.item(1) = 5;
  *p.item(2) = 6;
  EXPECT_EQ(p.getCount(0.0), 3);
  EXPECT_EQ(p.getInt(1, 0.0), 5);
  IntList view = p.getIntList(0.0);
  EXPECT_EQ(view.size(), 3);
  EXPECT_EQ(view.data(), p.item(0)); // a view into the parameter's storage
  EXPECT_EQ(view.counter, nullptr);
  EXPECT_EQ(view[2], 6);
  // Nothing lies below an int, so the answer is 0, yet the list still goes one level down and its
  // count turns to -1.
  EXPECT_EQ(p.openList(0), 0);
  EXPECT_EQ(p.getCount(0.0), -1);
  EXPECT_EQ(p.getType(0, 0.0), paramtype_int); // the element type at every level
  // Levels are counted, not flagged: this is the second open, so the first closeList still leaves
  // the list one level down and only the second brings the count of 3 back.
  p.openList(0);
  p.closeList(0);
  EXPECT_EQ(p.getCount(0.0), -1);
  p.closeList(0);
  EXPECT_EQ(p.getCount(0.0), 3);
}

TEST(TypedLists, ReportTheirElementTypeAndOnlyTheirOwnGetters) {
  DefIntListParam i("i");
  DefFloatListParam f("f");
  DefColorListParam c("c");
  DefAColorListParam a("a");
  DefVectorListParam v("v");
  DefMatrixListParam m("m");
  DefTransformListParam t("t");
  struct Case {
    DefListParamBase *list;
    LumoParameterType type;
  } cases[] = {{&i, paramtype_int},    {&f, paramtype_float},  {&c, paramtype_color},    {&a, paramtype_acolor},
               {&v, paramtype_vector}, {&m, paramtype_matrix}, {&t, paramtype_transform}};
  for (const Case &k : cases) {
    EXPECT_EQ(k.list->getCount(0.0), 0) << k.list->getName();
    // Index 7 is past the end of these empty lists. The type belongs to the list, so it is given
    // without a bounds check.
    EXPECT_EQ(k.list->getType(7, 0.0), k.type) << k.list->getName();
  }
  f.setCount(2);
  *f.item(0) = 1.5f;
  *f.item(1) = -2.0f;
  EXPECT_EQ(f.getFloat(1, 0.0), -2.0f);
  EXPECT_EQ(f.getInt(0, 0.0), 0); // no conversion between element types
  EXPECT_EQ(f.getFloatList(0.0).size(), 2);

  c.setCount(1);
  *c.item(0) = Color(0.1f, 0.2f, 0.3f);
  // Reading a colour with alpha from a plain colour list fills in alpha 1; the opposite read
  // further down drops alpha.
  EXPECT_EQ(c.getAColor(0, 0.0), AColor(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(c.getColorList(0.0).data(), c.item(0));

  a.setCount(1);
  *a.item(0) = AColor(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(a.getColor(0, 0.0), Color(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(a.getAColor(0, 0.0), AColor(0.1f, 0.2f, 0.3f, 0.4f));
  // Single elements convert between the two colour types, but a whole-list view does not: it is
  // typed for Color elements, and this list stores AColor.
  EXPECT_TRUE(a.getColorList(0.0).isNull());

  v.setCount(150);
  *v.item(149) = Vector(1, 2, 3);
  EXPECT_EQ(v.getVector(149, 0.0), Vector(1, 2, 3));
  EXPECT_EQ(v.getVectorList(0.0).size(), 150);

  m.setCount(1);
  *m.item(0) = Matrix(1);
  EXPECT_EQ(m.getMatrix(0, 0.0), Matrix(1));
  t.setCount(1);
  *t.item(0) = Transform(1);
  EXPECT_EQ(t.getTransform(0, 0.0), Transform(1));
}

TEST(DefPluginListParam, SetPluginPastTheEndAppends) {
  DefIntParam p("p", 1), q("q", 2);
  DefPluginListParam list("plugins");
  // The marker text shows whether getObject wrote the name: an index outside the list leaves it
  // alone, while an existing entry without a name sets it to null.
  const char *none = "untouched";
  EXPECT_EQ(list.getObject(0, 0.0, &none), nullptr); // empty list
  EXPECT_STREQ(none, "untouched");

  list.setCount(2);
  EXPECT_EQ(list.getCount(0.0), 2);
  const char *out = "x";
  EXPECT_EQ(list.getObject(1, 0.0, &out), nullptr);
  EXPECT_EQ(out, nullptr);

  // Index 5 is not kept. With two entries present the new one lands at index 2, and no gap is
  // filled in between.
  list.setPlugin(5, &p, nullptr);
  EXPECT_EQ(list.getCount(0.0), 3);
  EXPECT_EQ(list.getObject(2, 0.0), &p);
  const char *beyond = "untouched";
  EXPECT_EQ(list.getObject(5, 0.0, &beyond), nullptr); // outside the entries
  EXPECT_STREQ(beyond, "untouched");
  EXPECT_EQ(list.getObject(-1, 0.0, &beyond), nullptr);
  EXPECT_STREQ(beyond, "untouched");

  list.setPlugin(-1, &q);
  EXPECT_EQ(list.getCount(0.0), 3);

  // The static_cast checks nothing at run time, so the id asked for and the type cast to must
  // belong together.
  auto *set = static_cast<LumoSettableParamInterface *>(list.newInterface(EXT_SETTABLE_PARAM));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getPlugin(), &list);
  // Unlike setPlugin, this interface does not append: an index past the end leaves the list at
  // three entries.
  set->setUserObject(&q, 7, 0.0); // out of range: nothing
  set->setUserObject(&q, -1, 0.0);
  EXPECT_EQ(list.getCount(0.0), 3);
  const char *name = "out_a";
  list.setPlugin(0, &p, name);
  set->setUserObject(&q, 0, 0.0); // keeps the out name
  EXPECT_EQ(list.getObject(0, 0.0, &out), &q);
  // This compares pointers, not texts. The list hands back the very pointer it was given, so the
  // name must live as long as the entry.
  EXPECT_EQ(out, name);

  list.openList(0);
  EXPECT_EQ(list.getCount(0.0), -1);
  EXPECT_EQ(list.getType(0, 0.0), paramtype_object);
  list.closeList(0);

  // Reserving room also empties the list, so the next addPlugin goes to index 0.
  list.reserve(4);
  EXPECT_EQ(list.getCount(0.0), 0);
  list.addPlugin(&p, name);
  EXPECT_EQ(list.getObject(0, 0.0, &out), &p);
  EXPECT_EQ(out, name);
}

TEST(DefStringListParam, CopiesTextsAndItsName) {
  char nameBuf[8], text[8];
  strcpy(nameBuf, "names");
  DefStringListParam list(nameBuf);
  // Overwriting the buffer after the call would change the name if the list had kept only the
  // pointer.
  strcpy(nameBuf, "other");
  EXPECT_STREQ(list.getName(), "names");
  strcpy(text, "alpha");
  list.addString(text);
  strcpy(text, "beta");
  list.addString(text);
  // This text is not added. It overwrites the buffer once more, to show that "beta" was copied
  // too.
  strcpy(text, "gamma");
  list.addString(nullptr);
  EXPECT_EQ(list.getCount(0.0), 3);
  EXPECT_STREQ(list.getString(0, 0.0), "alpha");
  EXPECT_STREQ(list.getString(1, 0.0), "beta");
  // A stored null and an index outside the list read the same here; only getCount tells them
  // apart.
  EXPECT_EQ(list.getString(2, 0.0), nullptr); // the null element
  EXPECT_EQ(list.getString(3, 0.0), nullptr);
  EXPECT_EQ(list.getString(-1, 0.0), nullptr);
  EXPECT_EQ(list.getType(0, 0.0), paramtype_string);
  EXPECT_EQ(list.openList(0), 0);
  // Unlike the typed lists, a string list gives no element type once a level is open.
  EXPECT_EQ(list.getType(0, 0.0), paramtype_unspecified);
  EXPECT_EQ(list.getCount(0.0), -1);
  list.closeList(0);
  EXPECT_EQ(list.getCount(0.0), 3);
}

namespace {
// Faces run through the vertices in turn: with 4 vertices and 6 faces the values are 0, 1, 2, 3,
// 0, 1. A channel with faces needs at least one vertex, or the remainder divides by zero.
MapChannel makeChannel(int idx, int verts, int faces) {
  MapChannel ch;
  ch.idx = idx;
  ch.verts.setCount(verts, true);
  for (int i = 0; i < verts; i++) *ch.verts.item(i) = Vector(float(i), 0.5f, 0);
  ch.faces.setCount(faces, true);
  for (int i = 0; i < faces; i++) *ch.faces.item(i) = i % verts;
  return ch;
}
} // namespace

TEST(MapChannelParam, WalkedAsANestedList) {
  MapChannelParam p("channels");
  MapChannel source = makeChannel(7, 4, 6);
  p.addChannel(source);
  source.verts.setCount(0); // the parameter holds its own copy
  EXPECT_EQ(p.getCount(0.0), 1);
  EXPECT_EQ(p.getType(0, 0.0), paramtype_list);

  EXPECT_EQ(p.openList(0), 1); // channel 0
  // A channel has three parts: its number at index 0, the vertices at 1 and the faces at 2.
  EXPECT_EQ(p.getCount(0.0), 3);
  EXPECT_EQ(p.getInt(0, 0.0), 7);
  EXPECT_EQ(p.getType(0, 0.0), paramtype_list);

  EXPECT_EQ(p.openList(1), 2); // its vertices
  EXPECT_EQ(p.getCount(0.0), 4);
  EXPECT_EQ(p.getType(1, 0.0), paramtype_vector);
  EXPECT_EQ(p.getVector(3, 0.0), Vector(3, 0.5f, 0));
  EXPECT_EQ(p.getVectorList(0.0).size(), 4);
  EXPECT_TRUE(p.getIntList(0.0).isNull());
  // By the index asked for, whatever part is open.
  EXPECT_EQ(p.getType(0, 0.0), paramtype_int);
  EXPECT_EQ(p.getType(2, 0.0), paramtype_int);
  EXPECT_EQ(p.getType(3, 0.0), paramtype_unspecified);
  p.closeList(0);

  EXPECT_EQ(p.openList(2), 2); // its faces
  EXPECT_EQ(p.getCount(0.0), 6);
  IntList faces = p.getIntList(0.0);
  ASSERT_EQ(faces.size(), 6);
  EXPECT_EQ(faces[5], 1);
  EXPECT_TRUE(p.getVectorList(0.0).isNull());
  EXPECT_EQ(p.getVector(0, 0.0), Vector(0, 0, 0));
  p.closeList(0);

  // The number can be opened like the other parts, but it is a single value, so its count is -1.
  EXPECT_EQ(p.openList(0), 2); // its channel number
  EXPECT_EQ(p.getCount(0.0), -1);
  EXPECT_EQ(p.getInt(0, 0.0), 7);
  // Below the parts the count falls back to the number of channels, 1 here, while type and value
  // read as empty.
  EXPECT_EQ(p.openList(0), 3);
  EXPECT_EQ(p.getCount(0.0), 1);
  EXPECT_EQ(p.getType(0, 0.0), paramtype_unspecified);
  EXPECT_EQ(p.getInt(0, 0.0), 0);
  // Three opens are still outstanding: the channel, its number and the level below that.
  p.closeList(0);
  p.closeList(0);
  p.closeList(0);
  EXPECT_EQ(p.getCount(0.0), 1);
}

TEST(MapChannelParam, MissingChannelReadsEmpty) {
  MapChannelParam p("channels");
  p.addChannel(makeChannel(9, 3, 3));
  // A repeated channel number is stored as a second entry. getChannel searches by that number,
  // whereas openList takes a position.
  p.addChannel(makeChannel(9, 5, 3));
  EXPECT_EQ(p.getChannel(4), nullptr);
  ASSERT_NE(p.getChannel(9), nullptr);
  EXPECT_EQ(p.getChannel(9)->verts.count(), 3); // the first one added

  p.openList(5); // no such position
  // The three parts are reported even where no channel exists; the parts themselves then read as
  // zero or empty.
  EXPECT_EQ(p.getCount(0.0), 3);
  EXPECT_EQ(p.getInt(0, 0.0), 0);
  p.openList(1);
  EXPECT_EQ(p.getCount(0.0), 0);
  EXPECT_TRUE(p.getVectorList(0.0).isNull());
  EXPECT_EQ(p.getVector(0, 0.0), Vector(0, 0, 0));
  p.closeList(0);
  p.openList(7); // an unknown part at depth 2 answers with the channel count
  EXPECT_EQ(p.getCount(0.0), 2);
}

TEST(DefMtlMultiParam, EntriesWithMissingIds) {
  DefIntParam m0("m0", 0), m1("m1", 1);
  DefMtlMultiParam p("mtls");
  p.materials.append(&m0);
  p.materials.append(&m1);
  p.ids.append(11); // fewer ids than materials
  EXPECT_EQ(p.getCount(0.0), 2);
  EXPECT_EQ(p.getType(0, 0.0), paramtype_list);

  EXPECT_EQ(p.openList(1), 1);
  EXPECT_EQ(p.getCount(0.0), 2);
  EXPECT_EQ(p.getInt(0, 0.0), 0); // no id for entry 1
  // Entries here carry no output name, so a successful getObject leaves the marker alone, unlike
  // the plug-in list.
  const char *out = "untouched";
  EXPECT_EQ(p.getObject(1, 0.0, &out), &m1);
  EXPECT_STREQ(out, "untouched");
  // In an entry, index 0 is the id and index 1 the material, so asking for an object at 0 gives
  // null.
  EXPECT_EQ(p.getObject(0, 0.0), nullptr);
  EXPECT_EQ(p.openList(0), 0);
  EXPECT_EQ(p.getCount(0.0), -1);
  // The type follows the index asked for, even below an entry, where the count is already -1.
  EXPECT_EQ(p.getType(0, 0.0), paramtype_int);
  EXPECT_EQ(p.getType(1, 0.0), paramtype_object);
  EXPECT_EQ(p.getType(2, 0.0), paramtype_unspecified);
  p.closeList(0);
  p.closeList(0);

  p.openList(0);
  EXPECT_EQ(p.getInt(0, 0.0), 11);
  EXPECT_EQ(p.getInt(1, 0.0), 0);
  EXPECT_EQ(p.getObject(1, 0.0), &m0);
  p.closeList(0);

  p.openList(2); // past the materials
  EXPECT_EQ(p.getInt(0, 0.0), 0);
  EXPECT_EQ(p.getObject(1, 0.0), nullptr);
  p.closeList(0);
  EXPECT_EQ(p.getCount(0.0), 2);
}
