// The command queue: its stream's sizes, bounded copies and batches, the
// shared queue of one manager's scenes, checked value decoding, and a replay
// into a second scene that gives the same values and records nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "lumo/lumo_init.h"
#include "lumo/lumo_plugin.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_interfaces.h"
#include "tests/core/commands/change_fixtures.h"
#include "utils/params/list_params.h"

using namespace LUtils;
using namespace change_fixtures;

namespace {

// Builds the value from single bytes, lowest first, so it needs no alignment and gives the same
// result on any host. The bytes 07 00 00 00 read as 7.
uint32_t u32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t u64(const unsigned char *p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }

// Asks for the size with a null buffer, then copies into a buffer of just that size. The second
// call passes no capacity, so the buffer must come from a size query with the same from. The
// stream starts with two 32-bit values, the record count and the index to continue from.
std::vector<unsigned char> copyAll(CommandQueue *q, uint32_t from, uint32_t *next) {
  const int64_t size = q->copySceneChangesToBuffer(nullptr, from, next);
  std::vector<unsigned char> buf(static_cast<size_t>(size));
  EXPECT_EQ(q->copySceneChangesToBuffer(buf.data(), from, next), size);
  return buf;
}

// Replays kinds 0, 2 and 3 of a stream into scene (recording off while it
// runs, as an applier does).
void replay(LumoScene &scene, const std::vector<unsigned char> &s) {
  // The old state is put back at the end, so a scene that was recording records again after the
  // replay. With recording left on, the replayed edits would themselves be added to the scene's
  // queue.
  const int was = scene.getRecording();
  scene.setRecording(0);
  const uint32_t count = u32(s.data());
  // Skips the stream header: four bytes of record count, four bytes of next index.
  size_t pos = 8;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char *h = s.data() + pos;
    // A record header is 40 bytes. The fields used here are kind at 4, type id at 8, instance id
    // at 16 and payload length at 24; the payload follows at 40.
    const uint32_t kind = u32(h + 4), length = u32(h + 24);
    const uint64_t desc = u64(h + 8), id = u64(h + 16);
    const unsigned char *p = h + 40;
    if (kind == kChangeCreatePlugin) {
      // Passing the recorded id, where other callers pass 0, gives the copy the same instance id
      // as the source. Later records find their plug-in by that id. The payload is the name with
      // its terminator.
      scene.createPlugin(desc, reinterpret_cast<const char *>(p), id);
    } else if (kind == kChangeParamValue) {
      // The payload is the name, a zero byte, a 32-bit type and then the value bytes. For count =
      // 7 the name takes 5 bytes, the type starts at 6 and the value at 10, 14 bytes in all. The
      // search is bounded by length, so it stays inside the payload.
      const size_t nameLen = strnlen(reinterpret_cast<const char *>(p), length);
      // The 5 is the terminator plus the type. Without this check a short payload would make the
      // unsigned value length below wrap round to a huge number.
      ASSERT_LE(nameLen + 5, length);
      const std::string name(reinterpret_cast<const char *>(p), nameLen);
      EXPECT_EQ(scene.indirectParamValueChange(id, name.c_str(), p + nameLen + 5, uint32_t(length - nameLen - 5),
                                               int(u32(p + nameLen + 1))),
                1);
    } else if (kind == kChangeDeletePlugin) {
      scene.deletePlugin(scene.getPluginManager()->findPlugin(id), 0);
    }
    // Records follow each other without padding. The step is taken for kinds that are not replayed
    // too, such as the end of a batch; otherwise the next header would be read from the wrong
    // place.
    pos += 40 + length;
  }
  scene.setRecording(was);
}

// Gives null when the id is unknown or the plug-in has no such interface, so callers that expect a
// parameter check the result or rely on an earlier check.
LumoPluginParameter *paramOf(PluginManager *m, uint64_t id, const char *name) {
  Plugin *p = m->findPlugin(id);
  auto *lp = p ? static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)) : nullptr;
  return lp ? lp->getParameter(name) : nullptr;
}

} // namespace

TEST(CommandQueue, ReplayGivesTheSameValuesAndRecordsNothing) {
  // Each world has its own manager and queue, so b can reuse the ids of a without a clash.
  SceneWorld a, b;
  recordBatch(a);
  uint32_t next = 0;
  const std::vector<unsigned char> stream = copyAll(a.scene->getCommandQueue(), 0, &next);
  // Two creates, three values, one delete and the end of the batch.
  EXPECT_EQ(next, 7u);
  replay(*b.scene, stream);
  EXPECT_EQ(b.scene->getCommandQueue()->count(), 0u);
  EXPECT_EQ(b.scene->getRecording(), 1);

  // The first record starts at 8 and its id lies 16 further on. Its payload "nodeA" takes 6 bytes
  // with the terminator, so the second record starts at 8 + 40 + 6 = 54 and its id is at 70.
  const uint64_t idA = u64(stream.data() + 8 + 16), idB = u64(stream.data() + 8 + 40 + 6 + 16);
  // The replay creates this node and then deletes it, so only the first one is left.
  EXPECT_EQ(b.manager->findPlugin(idB), nullptr);
  ASSERT_NE(b.manager->findPlugin(idA), nullptr);
  EXPECT_STREQ(b.manager->findPlugin(idA)->getName(), "nodeA");
  for (const char *name : {"count", "tint", "label"}) {
    LumoPluginParameter *x = paramOf(a.manager, idA, name), *y = paramOf(b.manager, idA, name);
    ASSERT_TRUE(x && y) << name;
    // Both getters are called on all three parameters, whatever their kind. The point is that the
    // two worlds agree; the fixed values below rule out that both are wrong in the same way.
    EXPECT_EQ(x->getInt(0, 0.0), y->getInt(0, 0.0)) << name;
    EXPECT_EQ(x->getColor(0, 0.0).b, y->getColor(0, 0.0).b) << name;
  }
  EXPECT_EQ(paramOf(b.manager, idA, "count")->getInt(0, 0.0), 7);
  EXPECT_EQ(paramOf(b.manager, idA, "tint")->getColor(0, 0.0).b, 2.0f);
  EXPECT_STREQ(paramOf(b.manager, idA, "label")->getString(0, 0.0), "hello world");
}

TEST(CommandQueue, CopiesStayWithinTheSizeAskedFor) {
  SceneWorld w;
  recordBatch(w);
  CommandQueue *q = w.scene->getCommandQueue();
  // Starts at a wrong value to show that the size query itself sets it.
  uint32_t next = 99;
  // Starting at index 2 skips the two creates and leaves five of the seven records.
  const int64_t size = q->copySceneChangesToBuffer(nullptr, 2, &next);
  EXPECT_EQ(next, 7u);
  // Records added after the size query wait for the next copy.
  w.scene->createPlugin(kNodeType, "late", 0);
  // The late record needs 40 + 5 = 45 bytes. The 256 spare bytes hold it if it is copied by
  // mistake, so the check of the filler fails instead of memory being overrun.
  std::vector<unsigned char> buf(size_t(size) + 256, 0xAB);
  EXPECT_EQ(q->copySceneChangesToBuffer(buf.data(), 2, &next), size);
  EXPECT_EQ(next, 7u);
  EXPECT_EQ(u32(buf.data()), 5u);
  EXPECT_EQ(u32(buf.data() + 4), 7u);
  EXPECT_EQ(buf[size_t(size)], 0xAB);

  // The header alone needs 8 bytes and the first record another 46. A capacity of 54 therefore
  // gives one record, and 53 gives none, since a record is not split. The queue now holds eight
  // records, so a start of 8 or 50 gives an empty copy whose next index is 8.
  struct Case {
    uint32_t from;
    int64_t capacity;
    uint32_t records, next;
  } cases[] = {{0, 7, 0, 0},          {0, 8, 0, 0},    {0, 8 + 40 + 6, 1, 1},
               {0, 8 + 40 + 5, 0, 0}, {8, 1000, 0, 8}, {50, 1000, 0, 8}};
  for (const Case &c : cases) {
    // One extra byte past the capacity shows a write beyond the limit.
    std::vector<unsigned char> out(size_t(c.capacity) + 1, 0xCD);
    const int64_t n = q->copySceneChangesToBuffer(out.data(), c.from, &next, c.capacity);
    EXPECT_LE(n, c.capacity);
    EXPECT_EQ(out[size_t(c.capacity)], 0xCD);
    EXPECT_EQ(next, c.next) << c.from << " " << c.capacity;
    // With a capacity of 7 there is no room for the stream header, so there is no count to read.
    if (n >= 8) {
      EXPECT_EQ(u32(out.data()), c.records);
    }
  }
}

TEST(CommandQueue, BatchesScenesOfOneManagerShareTheQueue) {
  SceneWorld w, other;
  CommandQueue *q = w.scene->getCommandQueue();
  EXPECT_FALSE(q->hasChanges());
  LumoScene second(w.manager, nullptr);
  EXPECT_EQ(second.getCommandQueue(), q);
  EXPECT_NE(other.scene->getCommandQueue(), q);
  second.createPlugin(kNodeType, "x", 0);
  // The current plug-in belongs to the manager too: a node created through one scene is current in
  // the other.
  EXPECT_EQ(w.scene->currentPlugin(), second.currentPlugin());
  EXPECT_TRUE(q->hasChanges());
  w.scene->beginCurrentPlugin();
  w.scene->recordChange(kChangeGeometry);
  w.scene->recordChange(kChangeEndOfBatch);
  // Closing the batch clears the flag but keeps the records: create, begin, geometry and end are
  // still there to copy.
  EXPECT_FALSE(q->hasChanges());
  uint32_t next = 0;
  const std::vector<unsigned char> s = copyAll(q, 0, &next);
  ASSERT_EQ(u32(s.data()), 4u);
  // The payload "x" takes 2 bytes with its terminator, so the second record starts at 50 and its
  // kind is at 54.
  EXPECT_EQ(u32(s.data() + 8 + 40 + 2 + 4), uint32_t(kChangeBeginPlugin));
  EXPECT_EQ(other.scene->getCommandQueue()->count(), 0u);
}

TEST(CommandQueue, ValuesThatDoNotFitTheirBytesAreRefused) {
  SceneWorld w;
  Plugin *p = w.scene->createPlugin(kNodeType, "n", 0);
  const uint64_t id = p->getInstanceId();
  const uint32_t before = w.scene->getCommandQueue()->count();
  // The explicit lengths keep zero bytes that a plain literal would end at. An int must be exactly
  // 4 bytes and a colour 12. A string needs one terminator, at its end, and an object needs a
  // terminated name after its 8-byte id.
  struct Case {
    const char *name;
    std::string bytes;
    int type;
  } cases[] = {
      {"count", std::string("\1\0\0", 3), paramtype_int},
      {"count", std::string("\1\0\0\0\0", 5), paramtype_int},
      {"tint", std::string(11, '\0'), paramtype_color},
      {"label", "no terminator", paramtype_string},
      {"label", std::string("in\0side\0", 8), paramtype_string},
      {"label", "", paramtype_string},
      {"count", std::string(8, '\0'), paramtype_object},
      {"count", std::string(4, '\0'), 99},
      {"not a parameter", std::string("\1\0\0\0", 4), paramtype_int},
  };
  for (const Case &c : cases)
    EXPECT_EQ(w.scene->indirectParamValueChange(id, c.name, c.bytes.data(), uint32_t(c.bytes.size()), c.type), 0)
        << c.name << " " << c.type;
  EXPECT_EQ(w.scene->indirectParamValueChange(id + 1000, "count", "\1\0\0\0", 4, paramtype_int), 0);
  // Refused values leave no record, so a replay does not meet them.
  EXPECT_EQ(w.scene->getCommandQueue()->count(), before);
  // A well-formed value goes through the same call, so the refusals above come from the bytes and
  // not from the setup. The byte 2a is 42.
  EXPECT_EQ(w.scene->indirectParamValueChange(id, "count", "\x2a\0\0\0", 4, paramtype_int), 1);
  EXPECT_EQ(paramOf(w.manager, id, "count")->getInt(0, 0.0), 42);
}

// Floats from the change stream reaching an int parameter read as ints
// with a defined value, whatever their size.
TEST(CommandQueue, FloatValuesOfAnIntParameterReadWithinTheIntRange) {
  SceneWorld w;
  Plugin *p = w.scene->createPlugin(kNodeType, "n", 0);
  const uint64_t id = p->getInstanceId();
  // Converting a float outside the int range is undefined in C++, so the expected results are the
  // nearest limit, and 0 for a NaN. Values in range lose their fraction.
  struct Case {
    float value;
    int asInt;
  } cases[] = {{1e30f, std::numeric_limits<int>::max()},
               {-1e30f, std::numeric_limits<int>::min()},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {-std::numeric_limits<float>::infinity(), std::numeric_limits<int>::min()},
               {7.75f, 7}};
  for (const Case &c : cases) {
    // The name picks the int parameter while the value is encoded as a float, so the stored type
    // differs from the declared one.
    DefRealParam value("count", c.value);
    ASSERT_EQ(change(*w.scene, id, value), 1) << c.value;
    EXPECT_EQ(paramOf(w.manager, id, "count")->getInt(0, 0.0), c.asInt) << c.value;
  }
}

TEST(CommandQueue, EncodingOfEachScalarKind) {
  struct Case {
    std::unique_ptr<LumoPluginParameter> param;
    int type;
    std::string bytes;
  };
  // The cases hold a unique_ptr and cannot be copied, which rules out filling the vector from an
  // initializer list.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<DefIntParam>("i", -2), paramtype_int, std::string("\xfe\xff\xff\xff", 4)});
  cases.push_back({std::make_unique<DefRealParam>("f", 1.0), paramtype_float, std::string("\0\0\x80\x3f", 4)});
  cases.push_back({std::make_unique<DefStringParam>("s", "ab"), paramtype_string, std::string("ab\0", 3)});
  // An object is the 8-byte id of its plug-in, zero for null, then the output name with its
  // terminator: 8 + 4 = 12 bytes.
  cases.push_back({std::make_unique<DefPluginParam>("p", nullptr, "out"), paramtype_object,
                   std::string("\0\0\0\0\0\0\0\0out\0", 12)});
  for (Case &c : cases) {
    std::string out;
    int type = -1;
    ASSERT_TRUE(encodeParamValue(c.param.get(), out, &type));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(out, c.bytes);
  }
  DefTransformParam t("t", Transform(1));
  std::string out;
  // The type pointer may be null when only the bytes are wanted.
  ASSERT_TRUE(encodeParamValue(&t, out, nullptr));
  EXPECT_EQ(out.size(), 48u);
}

TEST(CoreInit, NoGuiHandlerWithoutAGui) {
  ASSERT_EQ(lumoInit(1, nullptr), 1);
  EXPECT_EQ(lumoGetGUIHandler(), nullptr);
  lumoDone();
}

TEST(CommandQueue, ListsTravelAsCountAndTypedElements) {
  SceneWorld a, b;
  Plugin *pa = a.scene->createPlugin(kNodeType, "lists", 0);
  Plugin *ref = a.scene->createPlugin(kNodeType, "target", 0);
  const uint64_t id = pa->getInstanceId();
  // The lists reuse names declared in SceneWorld. There "count" and "label" are single values, so
  // this also covers a list sent to a scalar parameter.
  DefIntListParam ints("count");
  ints.setCount(3);
  for (int i = 0; i < 3; ++i) *ints.item(i) = 10 * i - 5;
  DefVectorListParam vecs("directions");
  vecs.setCount(2);
  *vecs.item(0) = Vector(1.0f, 2.0f, 3.0f);
  *vecs.item(1) = Vector(-4.0f, 0.5f, 1e10f);
  DefStringListParam texts("label");
  texts.addString("one");
  texts.addString("");
  DefPluginListParam refs("targets");
  refs.addPlugin(ref, "out");
  refs.addPlugin(nullptr);
  DefFloatListParam empty("weights");

  // The bytes: count, then per element its type and value.
  std::string bytes;
  int type = -1;
  ASSERT_TRUE(encodeParamValue(&ints, bytes, &type));
  EXPECT_EQ(type, paramtype_list);
  // Four bytes of count, then 8 per element: type 0 and the values -5, 5 and 15, so 4 + 3 * 8 =
  // 28.
  EXPECT_EQ(bytes, std::string("\3\0\0\0"
                               "\0\0\0\0\xfb\xff\xff\xff"
                               "\0\0\0\0\5\0\0\0"
                               "\0\0\0\0\x0f\0\0\0",
                               28));
  bytes.clear();
  ASSERT_TRUE(encodeParamValue(&refs, bytes, &type));
  const uint64_t rid = ref->getInstanceId();
  // The first element is type 10, the id with its lowest byte first, and "out" with its
  // terminator. The null element has the same type, then eight zero bytes of id and one for the
  // empty name.
  std::string expect("\2\0\0\0\x0a\0\0\0", 8);
  for (int i = 0; i < 8; ++i) expect.push_back(char(rid >> (8 * i)));
  expect += std::string("out\0\x0a\0\0\0", 8) + std::string(9, '\0');
  EXPECT_EQ(bytes, expect);

  // The list without elements is sent as well; its count must arrive as 0.
  for (LumoPluginParameter *p : std::initializer_list<LumoPluginParameter *>{&ints, &vecs, &texts, &refs, &empty})
    ASSERT_EQ(change(*a.scene, id, *p), 1) << p->getName();
  uint32_t next = 0;
  const std::vector<unsigned char> stream = copyAll(a.scene->getCommandQueue(), 0, &next);
  replay(*b.scene, stream);

  LumoPluginParameter *x = paramOf(b.manager, id, "count");
  ASSERT_TRUE(x);
  ASSERT_EQ(x->getCount(0.0), 3);
  EXPECT_EQ(x->getInt(0, 0.0), -5);
  EXPECT_EQ(x->getInt(2, 0.0), 15);
  x = paramOf(b.manager, id, "directions");
  ASSERT_EQ(x->getCount(0.0), 2);
  EXPECT_EQ(x->getVector(1, 0.0).z, 1e10f);
  x = paramOf(b.manager, id, "label");
  ASSERT_EQ(x->getCount(0.0), 2);
  EXPECT_STREQ(x->getString(0, 0.0), "one");
  EXPECT_STREQ(x->getString(1, 0.0), "");
  x = paramOf(b.manager, id, "targets");
  ASSERT_EQ(x->getCount(0.0), 2);
  const char *outName = nullptr;
  // The reference travels as an id, so it resolves to the node that the replay created in b, not
  // to the one in a.
  EXPECT_EQ(x->getObject(0, 0.0, &outName), b.manager->findPlugin(rid));
  EXPECT_STREQ(outName, "out");
  EXPECT_EQ(x->getObject(1, 0.0), nullptr);
  EXPECT_EQ(paramOf(b.manager, id, "weights")->getCount(0.0), 0);
}

TEST(CommandQueue, ListsThatDoNotFitTheirBytesAreRefused) {
  SceneWorld w;
  const uint64_t id = w.scene->createPlugin(kNodeType, "n", 0)->getInstanceId();
  // One whole element each, a 4-byte type and a 4-byte value, so the cases below differ only in
  // what surrounds them.
  const std::string intElement("\0\0\0\0\1\0\0\0", 8), floatElement("\1\0\0\0\0\0\x80\x3f", 8);
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"no count", std::string("\1\0\0", 3)},
      {"count past the bytes", std::string("\2\0\0\0", 4) + intElement},
      {"huge count", std::string("\xff\xff\xff\x7f", 4) + intElement},
      {"trailing bytes", std::string("\1\0\0\0", 4) + intElement + "x"},
      {"mixed types", std::string("\2\0\0\0", 4) + intElement + floatElement},
      {"unterminated string", std::string("\1\0\0\0\x09\0\0\0abc", 11)},
      {"nested list", std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12)},
      {"cut element", std::string("\1\0\0\0\0\0\0\0\1\0", 10)},
  };
  // The create above is already recorded, so the count is compared with this value and not with
  // zero.
  const uint32_t before = w.scene->getCommandQueue()->count();
  for (const Case &c : cases)
    EXPECT_EQ(w.scene->indirectParamValueChange(id, "count", c.bytes.data(), uint32_t(c.bytes.size()), paramtype_list),
              0)
        << c.name;
  EXPECT_EQ(w.scene->getCommandQueue()->count(), before);
}

TEST(CommandQueue, ReplaceKeepsTheIdAndNameAndRecordsKindSeven) {
  SceneWorld w;
  Plugin *p = w.scene->createPlugin(kNodeType, "node", 0);
  const uint64_t id = p->getInstanceId();
  DefIntParam count("count", 4);
  ASSERT_EQ(change(*w.scene, id, count), 1);
  CommandQueue *q = w.scene->getCommandQueue();
  const uint32_t before = q->count();
  // An unknown type changes nothing.
  EXPECT_EQ(w.scene->replacePlugin(0x1234, id), nullptr);
  // After the failed call the id still leads to the same object, so the new type is checked before
  // the old plug-in is given up.
  EXPECT_EQ(w.manager->findPlugin(id), p);
  EXPECT_EQ(q->count(), before);
  Plugin *r = w.scene->replacePlugin(kNodeType, id);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(w.manager->findPlugin(id), r);
  EXPECT_STREQ(r->getName(), "node");
  EXPECT_EQ(w.scene->currentPlugin(), r);
  // Values are not carried over: the 4 set above is gone and the default of 1 is back.
  EXPECT_EQ(paramOf(w.manager, id, "count")->getInt(0, 0.0), 1);
  uint32_t next = 0;
  // Starting at the earlier count leaves only what the replacement recorded, a single record and
  // not a delete with a create.
  const std::vector<unsigned char> s = copyAll(q, before, &next);
  ASSERT_EQ(u32(s.data()), 1u);
  const unsigned char *h = s.data() + 8;
  EXPECT_EQ(u32(h + 4), 7u);
  EXPECT_EQ(u64(h + 8), kNodeType);
  EXPECT_EQ(u64(h + 16), id);
  EXPECT_EQ(u32(h + 24), 8u);
  // The 8-byte payload repeats the type id that the header holds at offset 8.
  EXPECT_EQ(u64(h + 40), kNodeType);
  EXPECT_EQ(w.scene->replacePlugin(kNodeType, id + 1000), nullptr);
}

TEST(CommandQueue, RendererAnswersTheQueueAndTheScene) {
  SceneWorld w;
  // Declared after w, so it is destroyed first, while the manager it was given still exists.
  LumoPluginRenderer r;
  r.init(w.manager);
  auto *qa = static_cast<CommandQueueAccess *>(r.newInterface(EXT_COMMAND_QUEUE));
  ASSERT_NE(qa, nullptr);
  EXPECT_EQ(qa->getInterfaceID(), EXT_COMMAND_QUEUE);
  EXPECT_EQ(qa->getPlugin(), static_cast<PluginBase *>(&r));
  auto *sa = static_cast<LumoRendererSceneAccess *>(r.newInterface(EXT_LUMORENDERER_SCENEACCESS));
  ASSERT_NE(sa, nullptr);
  LumoScene *scene = sa->getScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->getPluginManager(), w.manager);
  // One queue for the manager: the renderer's scene and the world's share it.
  EXPECT_EQ(qa->getCommandQueue(), w.scene->getCommandQueue());
  EXPECT_EQ(scene->getCommandQueue(), w.scene->getCommandQueue());
  // Asking again gives the same object in spite of the method's name.
  EXPECT_EQ(r.newInterface(EXT_COMMAND_QUEUE), qa);
  EXPECT_EQ(r.newInterface(0x2008031101ull), nullptr);
  // Without init there is no manager and so no queue to offer.
  LumoPluginRenderer bare;
  EXPECT_EQ(bare.newInterface(EXT_COMMAND_QUEUE), nullptr);
}
