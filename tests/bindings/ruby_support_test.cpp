// The extension's Ruby plumbing inside an embedded interpreter: value pools,
// the keep-alive store, protected calls, conversions, attribute access.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>

#include "bindings/ruby_scenexml/convert_light.h"
#include "bindings/ruby_scenexml/debug_trace.h"
#include "bindings/ruby_scenexml/ruby_bytes.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "bindings/ruby_scenexml/value_pool.h"
#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/texture_factory.h"
#include "utils/messages/debug.h"
#include "tests/support/gtest_run.h"

using namespace TmkLumoCore;

namespace {

// The holder's entry is gone once this returns. The value then lives only through the caller's
// stack, which the collector scans, or through a holder the caller puts it in.
VALUE Eval(const char *source) {
  RubyValueHolder result;
  EXPECT_TRUE(EvalRubyProtected(source, &result)) << source;
  return result.Get();
}

// Takes the raise a conversion left pending; its class name, or "" for none.
std::string TakePendingClass() {
  // A pending raise without an exception object gives "?", so it can't be mistaken for no raise.
  // The name is copied before Clear, and clearing keeps one check's raise from showing up in the
  // next.
  if (!PendingRubyRaise::Pending()) return "";
  VALUE error = PendingRubyRaise::Error();
  const std::string name = error == Qnil ? "?" : rb_obj_classname(error);
  PendingRubyRaise::Clear();
  return name;
}

// RubyStart evaluates these once, right after the interpreter starts. FakeDictionary's []= answers
// the dictionary itself, while the one inherited from Hash answers the stored value; SetAttribute
// tells the two apart. Boom's method_missing leaves a global behind as proof that it ran.
const char *kFixtures = R"(
class FakeDictionary
  def initialize; @values = {}; end
  def [](key); @values[key]; end
  def []=(key, value); @values[key] = value; self; end
  def delete_key(key); @values.delete(key); end
end
class HashLikeDictionary < Hash; end
class FakeEntity
  attr_reader :dictionaries
  def initialize(kind = FakeDictionary); @kind = kind; @dictionaries = {}; end
  def attribute_dictionary(name, create)
    create ? (@dictionaries[name] ||= @kind.new) : @dictionaries[name]
  end
end
class Boom
  def go; raise "boom"; end
  def ok; 42; end
  def method_missing(*); $missing_called = true; end
end
class Stringish; def to_str; "via to_str"; end; end
class MyString < String; end
class MyArray < Array; end
)";

} // namespace

TEST(ValuePool, ChunksOpenWhenFullAndCloseWhenEmpty) {
  for (size_t payload : {size_t(12), size_t(48)}) {
    ValuePool pool(payload);
    const size_t capacity = pool.ChunkCapacity();
    // The payload after a pointer-sized header, rounded up to keep pointers aligned.
    EXPECT_EQ(pool.SlotBytes() % alignof(void *), 0u);
    EXPECT_GE(pool.SlotBytes(), payload + sizeof(void *));
    // With 8-byte pointers, a 12-byte payload needs 12 + 8 = 20 bytes, rounded up to 24, and a
    // 48-byte one needs exactly 56. Rounding adds less than one pointer, hence the strict upper
    // bound.
    EXPECT_LT(pool.SlotBytes(), payload + 2 * sizeof(void *));
    EXPECT_EQ(capacity, (ValuePool::kChunkBytes - ValuePool::ChunkHeaderBytes()) / pool.SlotBytes());
    EXPECT_LE(ValuePool::ChunkHeaderBytes() + capacity * pool.SlotBytes(), ValuePool::kChunkBytes);

    std::vector<void *> payloads;
    for (size_t i = 0; i < capacity; ++i) payloads.push_back(pool.Allocate());
    EXPECT_EQ(pool.ChunkCount(), 1u);
    // The first chunk is now exactly full, so this one allocation has to open the second.
    payloads.push_back(pool.Allocate());
    EXPECT_EQ(pool.ChunkCount(), 2u) << payload;
    for (void *p : payloads) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void *), 0u);
      std::memset(p, 0xAB, payload); // every payload lies inside its chunk
    }
    // Freed slots are reused before the pool grows.
    ValuePool::Release(payloads[5]);
    // Slot 5 lies in the full first chunk while the second is nearly empty, yet the freed slot is
    // the one handed out.
    void *again = pool.Allocate();
    EXPECT_EQ(again, payloads[5]);
    EXPECT_EQ(pool.ChunkCount(), 2u);
    // This is the only payload in the second chunk, so releasing it must close that chunk while
    // the full one stays.
    ValuePool::Release(payloads.back());
    payloads.pop_back();
    EXPECT_EQ(pool.ChunkCount(), 1u);
    // Release gets no pool, only the payload, so it must work for a payload of any chunk and in
    // any order.
    for (void *p : payloads) ValuePool::Release(p);
    EXPECT_EQ(pool.ChunkCount(), 0u);
  }
  EXPECT_EQ(VectorValuePool().SlotBytes(), ValuePool(12).SlotBytes());
  EXPECT_EQ(ColorValuePool().SlotBytes(), ValuePool(12).SlotBytes());
  EXPECT_EQ(TransformValuePool().SlotBytes(), ValuePool(48).SlotBytes());
}

TEST(RubyValueHolder, EachHolderKeepsOneEntry) {
  VALUE s = rb_str_new_cstr("held");
  {
    // Entries are counted per holder, not per value: if two holders shared one entry, the first to
    // let go would leave the other's value to the collector.
    RubyValueHolder a(s), b(s);
    EXPECT_EQ(KeepAliveCount(s), 2u);
    RubyValueHolder c(a);
    EXPECT_EQ(KeepAliveCount(s), 3u);
    c = s; // the same value again changes nothing
    EXPECT_EQ(KeepAliveCount(s), 3u);
    a = Qnil;
    EXPECT_EQ(KeepAliveCount(s), 2u);
  }
  EXPECT_EQ(KeepAliveCount(s), 0u);
  // nil and false are immediate values that the collector never frees, so holding them adds no
  // entry.
  RubyValueHolder none(Qnil), no(Qfalse);
  EXPECT_EQ(KeepAliveCount(Qnil), 0u);
  EXPECT_EQ(KeepAliveCount(Qfalse), 0u);
}

TEST(RubyValueHolder, HeldValuesSurviveCollectionAndCompaction) {
  RubyValueHolder held(rb_str_new_cstr("still here"));
  const VALUE before = held.Get();
  RubyValueHolder outcome;
  // The script rescues a StandardError and returns its inspect text, so that the next check can
  // print what went wrong instead of just seeing a failed evaluation.
  EXPECT_TRUE(EvalRubyProtected("begin; GC.start; GC.compact; GC.start; :ok; rescue => e; e.inspect; end", &outcome));
  EXPECT_EQ(outcome.Get(), ID2SYM(rb_intern("ok"))) << std::string(RSTRING_PTR(rb_inspect(outcome.Get())));
  // A VALUE is the object's address, and compaction may move objects that are not pinned. The
  // holder's C++ copy would then point to the wrong place, so the address itself must be
  // unchanged.
  EXPECT_EQ(held.Get(), before);
  EXPECT_EQ(std::string(RSTRING_PTR(held.Get()), RSTRING_LEN(held.Get())), "still here");
}

TEST(RubyCalls, ProtectedCallsNeverRaise) {
  VALUE boom = Eval("Boom.new");
  // Starting from true shows that a failed call overwrites the result with nil rather than leaving
  // the old value. The exception must also be cleared from rb_errinfo, or later code would find it
  // there.
  RubyValueHolder result(Qtrue);
  CallRubyMethod(result, boom, rb_intern("go"), {});
  EXPECT_EQ(result.Get(), Qnil);
  EXPECT_EQ(rb_errinfo(), Qnil);
  CallRubyMethod(result, boom, rb_intern("ok"), {});
  EXPECT_EQ(result.Get(), INT2FIX(42));
  // A receiver without the method is skipped: method_missing never runs.
  CallRubyMethod(result, boom, rb_intern("absent"), {});
  EXPECT_EQ(result.Get(), Qnil);
  EXPECT_EQ(rb_gv_get("$missing_called"), Qnil);
  // nil and false do have to_s, so a nil result here shows that the receiver itself is refused,
  // not that a method is absent.
  for (VALUE skipped : {Qnil, Qfalse}) {
    CallRubyMethod(result, skipped, rb_intern("to_s"), {});
    EXPECT_EQ(result.Get(), Qnil);
  }

  RubyValueHolder evaluated(Qtrue);
  EXPECT_FALSE(EvalRubyProtected("raise 'no'", &evaluated));
  EXPECT_EQ(evaluated.Get(), Qnil);
  // A syntax error is a ScriptError, not a StandardError, and must be stopped as well.
  EXPECT_FALSE(EvalRubyProtected("def (", &evaluated));
  EXPECT_TRUE(EvalRubyProtected("1 + 2", &evaluated));
  EXPECT_EQ(evaluated.Get(), INT2FIX(3));
}

TEST(RubyCalls, AttributeDictionaries) {
  RubyValueHolder entity(Eval("FakeEntity.new")), name(rb_str_new_cstr("dict")), key(rb_str_new_cstr("k"));
  RubyValueHolder value(rb_str_new_cstr("v")), result;
  // Reading has to pass create as false to attribute_dictionary; otherwise looking up a missing
  // attribute would add an empty dictionary to the entity, which the next check rules out.
  EXPECT_FALSE(GetAttribute(entity, name, key, result));
  EXPECT_EQ(RARRAY_LEN(rb_funcall(rb_funcall(entity.Get(), rb_intern("dictionaries"), 0), rb_intern("keys"), 0)), 0)
      << "reading created the dictionary";
  EXPECT_FALSE(SetAttribute(entity, name, key, value, false));
  EXPECT_TRUE(SetAttribute(entity, name, key, value, true));
  EXPECT_TRUE(GetAttribute(entity, name, key, result));
  EXPECT_TRUE(rb_equal(result.Get(), value.Get()));
  EXPECT_EQ(DeleteAttribute(entity, name, key).Get(), Qtrue);
  EXPECT_FALSE(GetAttribute(entity, name, key, result));
  EXPECT_EQ(DeleteAttribute(RubyValueHolder(Qnil), name, key).Get(), Qfalse);

  // A dictionary whose []= answers the value rather than itself reports failure.
  RubyValueHolder hashy(Eval("FakeEntity.new(HashLikeDictionary)"));
  EXPECT_FALSE(SetAttribute(hashy, name, key, value, true));
  // The value was stored all the same: false from SetAttribute does not mean that the dictionary
  // is unchanged.
  EXPECT_TRUE(GetAttribute(hashy, name, key, result));
}

TEST(RubyValues, FromRuby) {
  std::wstring text = L"old";
  // nil empties the text instead of leaving "old" in it, and counts as a plain false with no raise
  // pending.
  EXPECT_FALSE(RubyStringToWide(Qnil, text));
  EXPECT_EQ(text, L"");
  EXPECT_EQ(TakePendingClass(), "");
  EXPECT_TRUE(RubyStringToWide(Eval("Stringish.new"), text));
  EXPECT_EQ(text, L"via to_str");
  // E4 opens a three-byte UTF-8 sequence, but C3 is not a continuation byte, so the bytes are
  // invalid as UTF-8 and each is read as one character.
  EXPECT_TRUE(RubyStringToWide(Eval("\"\\xE4\\xC3\".b"), text));
  EXPECT_EQ(text, L"\u00e4\u00c3"); // not UTF-8: Windows-1252
  EXPECT_TRUE(RubyStringToWide(Eval("\"\u00e4\""), text));
  EXPECT_EQ(text, L"\u00e4");
  // An instance of a String subclass is refused, although Stringish, which merely offers to_str,
  // is accepted.
  EXPECT_FALSE(RubyStringToWide(Eval("MyString.new('x')"), text));
  EXPECT_FALSE(RubyStringToWide(Eval(":sym"), text));
  EXPECT_EQ(TakePendingClass(), "TypeError");

  double d = 0;
  int i = 0;
  bool b = false;
  // Numbers are not coerced: an Integer is no Float here, and 2.0 is no Integer even though it is
  // whole. An Integer too large for int, such as 2**40, fails differently, by leaving a RangeError
  // pending.
  EXPECT_FALSE(RubyFloatToDouble(INT2FIX(2), d));
  EXPECT_TRUE(RubyFloatToDouble(rb_float_new(2.5), d));
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(RubyIntegerToInt(rb_float_new(2.0), i));
  EXPECT_TRUE(RubyIntegerToInt(INT2FIX(-7), i));
  EXPECT_EQ(i, -7);
  EXPECT_FALSE(RubyIntegerToInt(Eval("2**40"), i));
  EXPECT_EQ(TakePendingClass(), "RangeError");
  EXPECT_FALSE(RubyBoolToBool(Qnil, b));
  EXPECT_TRUE(RubyBoolToBool(Qtrue, b));
  EXPECT_TRUE(b);
}

TEST(RubyValues, ToRuby) {
  struct Case {
    LUtils::Color color;
    long r, g, b;
  } cases[] = {
      {{1.0f, 0.5f, 0.0f}, 255, 128, 0}, {{0.2f, 0.2f, 0.2f}, 51, 51, 51}, {{1.5f, 2.0f, 0.002f}, 383, 510, 1}};
  // Each channel is multiplied by 255 and rounded to the nearest integer: 0.5 gives 127.5 and so
  // 128, and 0.002 gives 0.51 and so 1. Values above one are not clamped: 1.5 gives 382.5 and so
  // 383.
  for (const Case &c : cases) {
    VALUE a = ColorToRubyArray(c.color);
    ASSERT_EQ(RARRAY_LEN(a), 3);
    EXPECT_EQ(NUM2LONG(rb_ary_entry(a, 0)), c.r);
    EXPECT_EQ(NUM2LONG(rb_ary_entry(a, 1)), c.g);
    EXPECT_EQ(NUM2LONG(rb_ary_entry(a, 2)), c.b);
  }
  VALUE s = WideToRubyString(L"\u00e4\u4e2d");
  EXPECT_EQ(std::string(RSTRING_PTR(s), RSTRING_LEN(s)), "\xc3\xa4\xe4\xb8\xad");
  VALUE encoding = rb_funcall(rb_funcall(s, rb_intern("encoding"), 0), rb_intern("to_s"), 0);
  EXPECT_EQ(std::string(RSTRING_PTR(encoding), RSTRING_LEN(encoding)), "UTF-8");
  RubyValueHolder h;
  EXPECT_TRUE(NarrowToRubyHolder("", h));
  EXPECT_EQ(RSTRING_LEN(h.Get()), 0);

  VALUE guid = GuidValue().Get();
  EXPECT_EQ(std::string(RSTRING_PTR(guid), RSTRING_LEN(guid)), "{DD17A615-9867-4806-8F46-B37031D7F153}");
  // The second call returns the very same object, not an equal copy. Something must therefore keep
  // it alive between calls, which the entry counted below shows.
  EXPECT_EQ(GuidValue().Get(), guid);
  EXPECT_GE(KeepAliveCount(guid), 1u);
  VALUE key = SerialDataKeyValue().Get();
  EXPECT_EQ(std::string(RSTRING_PTR(key), RSTRING_LEN(key)), "serial_data");
}

TEST(RubyValues, TextureFileOfABitmapTexture) {
  auto texture = std::make_shared<BitmapTexture>();
  auto buffer = std::make_shared<BitmapBuffer>();
  buffer->file = L"C:\\maps\\\u00e4.png";
  texture->bitmap = buffer;
  RubyValueHolder out;
  ASSERT_TRUE(TextureFileToRubyHolder(texture, out));
  EXPECT_EQ(std::string(RSTRING_PTR(out.Get()), RSTRING_LEN(out.Get())), "C:\\maps\\\xc3\xa4.png");

  // Presetting true shows that nil is really written. A null texture and a texture of another kind
  // succeed with nil, since they have no file to report; a bitmap texture without its buffer
  // returns false.
  out = Qtrue;
  EXPECT_TRUE(TextureFileToRubyHolder(nullptr, out));
  EXPECT_EQ(out.Get(), Qnil);
  EXPECT_TRUE(TextureFileToRubyHolder(CreateTexture(TextureKind::Checker), out));
  EXPECT_EQ(out.Get(), Qnil);
  texture->bitmap.reset();
  EXPECT_FALSE(TextureFileToRubyHolder(texture, out));
  EXPECT_EQ(out.Get(), Qnil);
}

// Each number is cut to its low eight bits, so 256 becomes 0 and 511 becomes 255. Conversion stops
// at the first bad element, and what was written before it stays: [7, 'x', 9] leaves the single
// byte 7. An empty array or an Array subclass gives false without a raise.
TEST(RubyBytes, ArraysOfByteValues) {
  struct Case {
    const char *ruby;
    bool ok;
    std::vector<unsigned char> bytes;
    const char *raised;
  } cases[] = {{"[1, 2, 3]", true, {1, 2, 3}, ""},
               {"[256, 511, 255, 4294967295]", true, {0, 255, 255, 255}, ""},
               {"[]", false, {}, ""},
               {"MyArray[1, 2]", false, {}, ""},
               {"'abc'", false, {}, ""},
               {"[7, 'x', 9]", false, {7}, "TypeError"},
               {"[1, 2**40]", false, {1}, "RangeError"}};
  for (const Case &c : cases) {
    QuickArchive a(1);
    EXPECT_EQ(RubyBytesToArchive(Eval(c.ruby), a), c.ok) << c.ruby;
    EXPECT_EQ(TakePendingClass(), c.raised) << c.ruby;
    // This has to stop the test on a mismatch, because the loop below uses archive positions to
    // index the expected bytes.
    ASSERT_EQ(a.WritePosition(), c.bytes.size()) << c.ruby;
    for (unsigned p = 0; p < a.WritePosition(); ++p)
      EXPECT_EQ(static_cast<unsigned char>((*a.BlockAt(0))[p]), c.bytes[p]) << c.ruby;
  }
  int kind = 0;
  EXPECT_TRUE(RubyKindCode(INT2FIX(6), kind));
  EXPECT_EQ(kind, 6);
  EXPECT_FALSE(RubyKindCode(Eval("'six'"), kind));
  EXPECT_EQ(TakePendingClass(), "TypeError");
}

TEST(DebugTrace, KeepsAtMost511Characters) {
  LUtils::DebugCapture capture;
  const std::string longText(700, 'x');
  DebugTrace("%s", longText.c_str());
  EXPECT_EQ(capture.text(), std::string(511, 'x'));
  capture.clear();
  // The "%n" arrives as an argument and must come out as plain text; only the format string is
  // interpreted.
  DebugTrace("%d %s\n", 5, "%n");
  EXPECT_EQ(capture.text(), "5 %n\n");
}

// The embedded interpreter does not free its heap at exit, so the leak check
// at exit is off for this program; the module-function test below measures
// the heap across its calls instead.
extern "C" int __lsan_is_turned_off() { return 1; }
// Being weak, the symbol has a null address when no sanitizer runtime is linked in, and HeapInUse
// tests that address before calling it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

size_t HeapInUse() {
  // A sanitizer replaces malloc with its own allocator, which mallinfo2 does not count, so its
  // figure is preferred when present.
  if (&__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

// rb_protect hands its function a single VALUE, so both arguments travel in one Ruby array.
VALUE ConvertThroughModuleFunction(VALUE args) {
  const VALUE bytes = rb_ary_entry(args, 0), kind = rb_ary_entry(args, 1);
  return RunModuleFunction([bytes, kind] { return ConvertLight(bytes, kind); });
}

} // namespace

// The raise happens after the call's archive and light are destroyed: the
// sanitizer tree's leak check at exit sees nothing left behind.
TEST(ModuleFunction, ConversionErrorsReachTheCallerAfterCleanup) {
  struct Case {
    const char *args;
    const char *raised;
  } cases[] = {{"[[0, 0, 4, 0, 1, 'x'], 2]", "TypeError"},
               {"[[0, 0, 4, 0], 'two']", "TypeError"},
               {"[[0, 0, 4, 0], 2**40]", "RangeError"},
               {"[[0, 0, 4, 0], 2]", ""},
               {"[[], 2]", ""}};
  for (const Case &c : cases) {
    int state = 0;
    VALUE result = rb_protect(ConvertThroughModuleFunction, Eval(c.args), &state);
    // rb_protect leaves the exception set in rb_errinfo. It is read first and then cleared, so
    // that the next case starts without one.
    const VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    // The result is nil in every row, raised or not, so only the state tells an error from a
    // conversion that gave nothing.
    EXPECT_EQ(result, Qnil) << c.args;
    EXPECT_EQ(state != 0, *c.raised != 0) << c.args;
    if (state) {
      EXPECT_STREQ(rb_obj_classname(error), c.raised) << c.args;
    }
    EXPECT_FALSE(PendingRubyRaise::Pending());
  }
  // A raise that skipped the C++ destructors would leave each call's archive
  // block (4 KB) and light behind.
  const VALUE args = Eval("[[0, 0, 4, 0, 1, 'x'], 2]");
  const int calls = 200;
  auto raiseMany = [&] {
    for (int i = 0; i < calls; ++i) {
      int state = 0;
      rb_protect(ConvertThroughModuleFunction, args, &state);
      rb_set_errinfo(Qnil);
    }
    // Collecting here frees the exceptions and other garbage of the round, so that they are not
    // counted as memory left behind.
    rb_gc_start();
  };
  // The first round lets caches and heaps grow to their working size; only the second is measured.
  raiseMany();
  const size_t before = HeapInUse();
  raiseMany();
  const size_t after = HeapInUse();
  // The limit is 200 * 4096 / 4 = 204800 bytes, about 1 KB per call, while one lost block per call
  // would add 819200. The comparison before subtracting matters because size_t would wrap if the
  // heap had shrunk.
  EXPECT_LT(after > before ? after - before : 0, size_t(calls) * 4096 / 4);

  // C++ exceptions stop at the module function and give nil.
  EXPECT_EQ(RunModuleFunction([]() -> VALUE { throw 20; }), Qnil);
  // The int thrown above is no std::exception, so both checks pass only if every kind is caught.
  // An exception that got out would unwind through the interpreter's C frames.
  EXPECT_EQ(RunModuleFunction([]() -> VALUE { throw std::bad_alloc(); }), Qnil);
}

namespace {

// Suites of plain C++ that need no interpreter. Every case runs as a process
// of its own, and the interpreter's start-up is most of such a case's cost;
// any other suite gets the interpreter.
const char *const kRubyFreeSuites[] = {"SequenceEnvironment", "ValuePool", "DebugTrace", "BridgePaths",
                                       "BridgeModuleName", "HostBackup"};

// Starts the interpreter before the first suite that needs it. The stack's
// base is main's frame (RUBY_INIT_STACK there), so the collector scans every
// frame the cases run in.
class RubyStart : public ::testing::EmptyTestEventListener {
public:
  bool started() const { return started_; }

private:
  // Suites are matched by exact name, so one that is renamed or missing from the list just gets
  // the interpreter. A listed suite must make no Ruby calls, since it may run before ruby_init.
  // Once started, the interpreter stays for all later suites.
  void OnTestSuiteStart(const ::testing::TestSuite &suite) override {
    if (started_) return;
    for (const char *name : kRubyFreeSuites)
      if (std::strcmp(suite.name(), name) == 0) return;
    started_ = true;
    ruby_init();
    // The interpreter's own Ruby parts (such as GC.compact) as the ruby
    // program loads them before running a script, without RubyGems, which
    // no case uses and which is most of the start-up.
    static char program[] = "ruby", noGems[] = "--disable-gems", evalFlag[] = "-e", script[] = "";
    // The strings are writable arrays because ruby_options takes char pointers, and static so that
    // they outlive this call. Without -e the interpreter would wait for a program on standard
    // input.
    static char *options[] = {program, noGems, evalFlag, script};
    ruby_options(4, options);
    InternMethodNames();
    CreateKeepAliveArray();
    // Many cases create these classes by name, so without them the failures would be misleading;
    // the process ends at once instead.
    if (!EvalRubyProtected(kFixtures)) {
      std::fprintf(stderr, "the fixture classes did not load\n");
      std::exit(2);
    }
  }

  bool started_ = false;
};

} // namespace

int main(int argc, char **argv) {
  // This has to come before any other Ruby call, and it gets the addresses of argc and argv
  // because it may replace them.
  ruby_sysinit(&argc, &argv);
  RUBY_INIT_STACK;
  LumoTest::initTests(&argc, argv);
  // The listener list takes ownership and deletes the object only when the test framework is torn
  // down, so the pointer is still valid after the run.
  auto *start = new RubyStart;
  ::testing::UnitTest::GetInstance()->listeners().Append(start);
  const int result = LumoTest::runTests();
  // Cleanup is allowed only after ruby_init, which a run of interpreter-free suites never reaches.
  // The exit code stays that of the tests.
  if (start->started()) ruby_cleanup(0);
  return result;
}
