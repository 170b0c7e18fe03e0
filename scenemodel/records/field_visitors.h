// The entries of a record's field table as its visitors see them, and the
// passes behind the operations of records/record_fields.h: the options an
// entry may carry, each kind's steps as plain functions, and one pass per
// operation.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "scenemodel/records/field_kinds.h"
#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

// Entry options.
struct Since {
  explicit constexpr Since(int m) : minor(m) {}
  int minor;
};
struct PathBefore {
  explicit constexpr PathBefore(int m) : minor(m) {}
  int minor;
};
struct ByHandOption {};
inline constexpr ByHandOption ByHand{};
struct NotComparedOption {};
inline constexpr NotComparedOption NotCompared{};
struct SharedOption {};
inline constexpr SharedOption Shared{};
struct NotInAssetOption {};
using OnlyWithTest = bool (*)(const void *child);
struct OnlyWithOption {
  const void *child = nullptr;
  OnlyWithTest isSet = nullptr;
  bool Holds() const { return !isSet || isSet(child); }
};
template <class Base> OnlyWithOption OnlyWith(const std::shared_ptr<Base> &child) {
  return {&child, [](const void *c) { return static_cast<bool>(*static_cast<const std::shared_ptr<Base> *>(c)); }};
}
// Options that only an owner's visitor of its own reads (the parameters a
// field feeds in the settings document, settings/settings_assets.h) derive
// from ForeignOption; the visitors here pass them by.
struct ForeignOption {};

// Opens the record's own asset, plug-in and parameter list.
inline void BeginOwnAsset(XMLAssetWriter &writer, const std::wstring &ownUrl, const TormakXMLSerializable &record,
                          const char *layout = "") {
  writer.BeginAsset(ownUrl, record.GetCategory(), layout);
  writer.BeginPlugin(record.GetPluginType(), record.GetCategory());
  writer.BeginParameters();
}

inline void EndOwnAsset(XMLAssetWriter &writer) {
  writer.EndParameters();
  writer.EndPlugin();
  writer.EndAsset();
}

namespace field_detail {

// A pass's entry call is forced inline, so that an entry is expanded where
// the table is into one call of the pass with plain values: its options
// never become a stack object, which the sanitizers would guard one by one.
#ifdef __OPTIMIZE__
#define LUMO_FIELD_ENTRY __attribute__((always_inline)) inline
#else
#define LUMO_FIELD_ENTRY inline
#endif

// What an entry's options say, as plain values.
struct EntryOptions {
  const char *name = nullptr;
  const wchar_t *step = nullptr;
  OnlyWithOption onlyWith{};
  int place = 0;
  // The first minor that stores the field; 0: every minor.
  int since = 0;
  int pathBefore = 0;
  bool byHand = false;
  bool compared = true;
  bool shared = false;

  // Part of a record of this minor.
  bool StoredIn(int minor) const { return !byHand && since <= minor && onlyWith.Holds(); }
};

// Which options an entry of kind K may carry, by their types.
template <class K, class O> constexpr bool CheckOption() {
  if constexpr (std::is_same_v<O, const char *>) static_assert(K::kExported, "this kind has no asset parameter");
  else if constexpr (std::is_same_v<O, const wchar_t *>)
    static_assert(K::kChild, "only children have an asset url segment");
  else if constexpr (std::is_same_v<O, PathBefore>) static_assert(K::kPathForm, "this kind has no file path form");
  else if constexpr (std::is_same_v<O, SharedOption>) static_assert(K::kChild, "only children are deep-copied");
  else
    static_assert(std::is_same_v<O, int> || std::is_same_v<O, Since> || std::is_same_v<O, ByHandOption> ||
                      std::is_same_v<O, NotComparedOption> || std::is_same_v<O, OnlyWithOption> ||
                      std::is_same_v<O, NotInAssetOption> || std::is_base_of_v<ForeignOption, O>,
                  "not an entry option (a place is an int)");
  return true;
}

// Each option's part of EntryOptions: an option of the field's own type
// replaces what the options before it gave. Plain values in and out.
template <class O> LUMO_FIELD_ENTRY const char *NameOr(const char *n, O) { return n; }
LUMO_FIELD_ENTRY const char *NameOr(const char *, const char *name) { return name; }
template <class O> LUMO_FIELD_ENTRY const wchar_t *StepOr(const wchar_t *s, O) { return s; }
LUMO_FIELD_ENTRY const wchar_t *StepOr(const wchar_t *, const wchar_t *step) { return step; }
template <class O> LUMO_FIELD_ENTRY int PlaceOr(int p, O) { return p; }
LUMO_FIELD_ENTRY int PlaceOr(int, int place) { return place; }
template <class O> LUMO_FIELD_ENTRY int SinceOr(int m, O) { return m; }
LUMO_FIELD_ENTRY int SinceOr(int, Since s) { return s.minor; }
template <class O> LUMO_FIELD_ENTRY int PathBeforeOr(int m, O) { return m; }
LUMO_FIELD_ENTRY int PathBeforeOr(int, PathBefore p) { return p.minor; }
template <class O> LUMO_FIELD_ENTRY const void *OnlyWithChildOr(const void *c, O) { return c; }
LUMO_FIELD_ENTRY const void *OnlyWithChildOr(const void *, OnlyWithOption w) { return w.child; }
template <class O> LUMO_FIELD_ENTRY OnlyWithTest OnlyWithTestOr(OnlyWithTest t, O) { return t; }
LUMO_FIELD_ENTRY OnlyWithTest OnlyWithTestOr(OnlyWithTest, OnlyWithOption w) { return w.isSet; }

// The options of an entry, taken by value (text literals as pointers).
template <class K, class... A> LUMO_FIELD_ENTRY EntryOptions OptionsOf(A... opts) {
  static_assert((CheckOption<K, A>() && ...), "");
  const char *name = nullptr;
  const wchar_t *step = nullptr;
  int place = 0, since = 0, pathBefore = 0;
  const void *child = nullptr;
  OnlyWithTest isSet = nullptr;
  ((name = NameOr(name, opts), step = StepOr(step, opts), place = PlaceOr(place, opts), since = SinceOr(since, opts),
    pathBefore = PathBeforeOr(pathBefore, opts), child = OnlyWithChildOr(child, opts),
    isSet = OnlyWithTestOr(isSet, opts)),
   ...);
  // Appended last by NotInAsset, it takes back the asset parameter.
  if constexpr ((std::is_same_v<A, NotInAssetOption> || ...)) {
    name = nullptr;
    place = 0;
  }
  return {name,
          step,
          {child, isSet},
          place,
          since,
          pathBefore,
          (std::is_same_v<A, ByHandOption> || ...),
          !(std::is_same_v<A, NotComparedOption> || ...),
          (std::is_same_v<A, SharedOption> || ...)};
}

// The options of an entry as a visitor of one's own gets them (after the
// default, where the kind has one).
template <class K, class D, class... A> EntryOptions OptionsAfterDefault(const D &, const A &...opts) {
  return OptionsOf<K>(opts...);
}
template <class K, class... A> EntryOptions EntryOptionsOf(const A &...args) {
  if constexpr (K::kHasDefault) return OptionsAfterDefault<K>(args...);
  else return OptionsOf<K>(args...);
}

// Kinds whose stored form depends on the record's minor read through
// ReadFromMinor(archive, member, minor) in place of Read.
template <class K, class = void> struct ReadsByMinor : std::false_type {};
template <class K> struct ReadsByMinor<K, std::void_t<decltype(&K::ReadFromMinor)>> : std::true_type {};

// The type a kind's default must fit: the member's, or the kind's Default
// where the member is set from a value of another type (a keyframed value
// from its key at time 0).
template <class K, class T, class = void> struct DefaultOf { using type = T; };
template <class K, class T> struct DefaultOf<K, T, std::void_t<typename K::Default>> {
  using type = typename K::Default;
};

template <class K, class T> constexpr bool CheckMember() {
  static_assert(std::is_void_v<typename K::Member> || std::is_same_v<T, typename K::Member>,
                "the member's type is not the one this field kind takes");
  return true;
}

// Reset of one entry: the member back to its default. The step gets a
// number's value itself and other defaults by address (a text literal: its
// characters). A kind without a default resets its member its own way; one
// whose Reset is deleted (a member whose structure resets it) is left alone.
using ResetStep = void (*)(void *member, const void *object, double number);
template <class K, class T, class D> void ResetTo(void *m, const void *object, double) {
  K::Reset(*static_cast<T *>(m), *static_cast<const D *>(object));
}
template <class K, class T, class V> void ResetToNumber(void *m, const void *, double number) {
  K::Reset(*static_cast<T *>(m), static_cast<V>(number));
}
template <class K, class T, class C> void ResetToText(void *m, const void *object, double) {
  K::Reset(*static_cast<T *>(m), static_cast<const C *>(object));
}
template <class K, class T> void ResetOwnWay(void *m, const void *, double) { K::Reset(*static_cast<T *>(m)); }
template <class K, class T, class = void> struct ResetsOwnWay : std::false_type {};
template <class K, class T>
struct ResetsOwnWay<K, T, std::void_t<decltype(K::Reset(std::declval<T &>()))>> : std::true_type {};

// Numbers that a double holds exactly and that convert to V through it as
// they would directly.
template <class D, class V>
constexpr bool kNumberDefault = std::is_arithmetic_v<V> &&
                                (std::is_floating_point_v<D> || (std::is_integral_v<D> && sizeof(D) <= 4));

// One kind's steps on a member of type T, as plain functions: the same few
// functions serve every field of that kind and type in every record. A step
// the kind does not have is null.
struct KindSteps {
  bool (*write)(QuickArchive &, void *member);
  bool (*read)(QuickArchive &, void *member, int minor, int pathBefore);
  bool (*equal)(const void *mine, const void *theirs);
  // Whether a required child is set; a child's deep copy.
  bool (*isSet)(const void *member);
  void (*clone)(void *member, bool renaming);
  // Exported kinds: the asset parameter; of children, their own assets.
  void (*param)(XMLAssetWriter &, const char *name, const void *member, const std::wstring &url);
  void (*asset)(XMLAssetWriter &, const void *member, const std::wstring &childUrl);
  bool required, ownUrl;
};

template <class K, class T, class = void> struct HasEqual : std::false_type {};
template <class K, class T>
struct HasEqual<K, T, std::void_t<decltype(K::Equal(std::declval<const T &>(), std::declval<const T &>()))>>
    : std::true_type {};

template <class K, class T> struct StepsOf {
  static T &M(void *m) { return *static_cast<T *>(m); }
  static const T &M(const void *m) { return *static_cast<const T *>(m); }

  static bool Write(QuickArchive &a, void *m) { return K::Write(a, M(m)); }
  static bool Read(QuickArchive &a, void *m, int minor, int pathBefore) {
    if constexpr (K::kPathForm)
      if (minor < pathBefore) return K::ReadPath(a, M(m));
    if constexpr (ReadsByMinor<K>::value) return K::ReadFromMinor(a, M(m), minor);
    else return K::Read(a, M(m));
  }
  static bool Equal(const void *x, const void *y) {
    if constexpr (HasEqual<K, T>::value) return K::Equal(M(x), M(y));
    else return true;
  }
  static bool IsSet(const void *m) { return static_cast<bool>(M(m)); }
  static void Clone(void *m, bool renaming) {
    if (renaming) K::CloneRenaming(M(m));
    else K::Clone(M(m));
  }
  static void Param(XMLAssetWriter &w, const char *name, const void *m, const std::wstring &url) {
    K::Param(w, name, M(m), url);
  }
  static void Asset(XMLAssetWriter &w, const void *m, const std::wstring &url) { K::Asset(w, M(m), url); }

  static constexpr KindSteps Make() {
    KindSteps s{&Write, &Read, &Equal, nullptr, nullptr, nullptr, nullptr, K::kRequired, false};
    if constexpr (K::kRequired) s.isSet = &IsSet;
    if constexpr (K::kChild) {
      s.clone = &Clone;
      s.ownUrl = K::kOwnUrl;
    }
    if constexpr (K::kExported) {
      s.param = &Param;
      if constexpr (K::kChild) s.asset = &Asset;
    }
    return s;
  }
  static constexpr KindSteps kSteps = Make();
};

// A parameter that is no field (param), by its value's type.
using ParamStep = void (*)(XMLAssetWriter &, const char *name, const void *value);
template <class T> void PutParamOf(XMLAssetWriter &w, const char *name, const void *value) {
  field_io::PutParam(w, name, *static_cast<const T *>(value));
}

// Every operation is a pass over the table: each entry goes, as its kind's
// steps, its member's address, its options and its reset, to the pass's
// entry step. So a record's table is expanded once for all of them, an
// entry a call, and the work is done by code every record shares. The step
// is a function pointer rather than a virtual function: the sanitizers check
// the pass's dynamic type at every virtual call, one per entry.
class FieldPass {
public:
  using EntryStep = void (*)(FieldPass &, const KindSteps &kind, void *member, EntryOptions options, ResetStep reset,
                             const void *defObject, double defNumber);
  // A parameter that is no field, with its value's own step.
  using ParamEntryStep = void (*)(FieldPass &, const char *name, ParamStep put, const void *value, int place);

  // The options by value; a number default by value, any other by
  // reference (the default object itself).
  template <class K, class T, class D, class... A>
  LUMO_FIELD_ENTRY std::enable_if_t<K::kHasDefault && std::is_arithmetic_v<D>> operator()(const K &, T &member, D def,
                                                                                          A... opts) {
    static_assert(CheckMember<K, T>(), "");
    static_assert(std::is_assignable_v<typename DefaultOf<K, T>::type &, const D &>,
                  "the default does not fit the member");
    using V = typename DefaultOf<K, T>::type;
    if constexpr (kNumberDefault<D, V>)
      entry_(*this, StepsOf<K, T>::kSteps, &member, OptionsOf<K>(opts...), &ResetToNumber<K, T, V>, nullptr,
             static_cast<double>(def));
    else entry_(*this, StepsOf<K, T>::kSteps, &member, OptionsOf<K>(opts...), &ResetTo<K, T, D>, &def, 0.0);
  }
  template <class K, class T, class D, class... A>
  LUMO_FIELD_ENTRY std::enable_if_t<K::kHasDefault && !std::is_arithmetic_v<D>> operator()(const K &, T &member,
                                                                                           const D &def, A... opts) {
    static_assert(CheckMember<K, T>(), "");
    static_assert(std::is_assignable_v<typename DefaultOf<K, T>::type &, const D &>,
                  "the default does not fit the member");
    if constexpr (std::is_array_v<D>)
      entry_(*this, StepsOf<K, T>::kSteps, &member, OptionsOf<K>(opts...), &ResetToText<K, T, std::remove_extent_t<D>>,
             def, 0.0);
    else entry_(*this, StepsOf<K, T>::kSteps, &member, OptionsOf<K>(opts...), &ResetTo<K, T, D>, &def, 0.0);
  }
  template <class K, class T, class... A>
  LUMO_FIELD_ENTRY std::enable_if_t<!K::kHasDefault> operator()(const K &, T &member, A... opts) {
    static_assert(CheckMember<K, T>(), "");
    ResetStep reset = nullptr;
    if constexpr (ResetsOwnWay<K, T>::value) reset = &ResetOwnWay<K, T>;
    entry_(*this, StepsOf<K, T>::kSteps, &member, OptionsOf<K>(opts...), reset, nullptr, 0.0);
  }
  template <class K, class T> std::enable_if_t<K::kHasDefault> operator()(const K &, T &) {
    static_assert(!K::kHasDefault, "a value field names its default");
  }
  template <class T> void param(const char *name, const T &value, int place = 0) {
    if (param_) param_(*this, name, &PutParamOf<T>, &value, place);
  }

  // Runs the pass over the record's table; every pass shares its one
  // expansion, fields<FieldPass>.
  template <class R> void Over(R &record) { record.fields(*this); }

protected:
  explicit FieldPass(EntryStep entry, ParamEntryStep param = nullptr) : entry_(entry), param_(param) {}
  FieldPass(const FieldPass &) = delete;
  FieldPass &operator=(const FieldPass &) = delete;

private:
  EntryStep entry_;
  ParamEntryStep param_;
};

// Each pass below is a FieldPass with the state of its operation; Take is
// its entry step.
template <class Pass> Pass &Of(FieldPass &p) { return static_cast<Pass &>(p); }

class Resetter final : public FieldPass {
public:
  Resetter() : FieldPass(&Take) {}

private:
  static void Take(FieldPass &, const KindSteps &, void *m, EntryOptions, ResetStep reset, const void *object,
                   double number) {
    if (reset) reset(m, object, number);
  }
};

class RequiredCheck final : public FieldPass {
public:
  RequiredCheck() : FieldPass(&Take) {}
  bool complete = true;

private:
  static void Take(FieldPass &p, const KindSteps &k, void *m, EntryOptions o, ResetStep, const void *, double) {
    if (k.required && !o.byHand && !k.isSet(m)) Of<RequiredCheck>(p).complete = false;
  }
};

class Writer final : public FieldPass {
public:
  explicit Writer(QuickArchive &a) : FieldPass(&Take), archive(a) {}
  QuickArchive &archive;
  bool ok = true;

private:
  static void Take(FieldPass &p, const KindSteps &k, void *m, EntryOptions o, ResetStep, const void *, double) {
    Writer &w = Of<Writer>(p);
    if (w.ok && !o.byHand && o.onlyWith.Holds()) w.ok = k.write(w.archive, m);
  }
};

class Reader final : public FieldPass {
public:
  Reader(QuickArchive &a, int m) : FieldPass(&Take), archive(a), minor(m) {}
  QuickArchive &archive;
  int minor;
  bool ok = true;

private:
  static void Take(FieldPass &p, const KindSteps &k, void *m, EntryOptions o, ResetStep, const void *, double) {
    Reader &r = Of<Reader>(p);
    if (r.ok && o.StoredIn(r.minor)) r.ok = k.read(r.archive, m, r.minor, o.pathBefore);
  }
};

class Cloner final : public FieldPass {
public:
  explicit Cloner(bool r) : FieldPass(&Take), renaming(r) {}
  bool renaming;

private:
  static void Take(FieldPass &p, const KindSteps &k, void *m, EntryOptions o, ResetStep, const void *, double) {
    if (k.clone && !o.shared) k.clone(m, Of<Cloner>(p).renaming);
  }
};

// The members of one record in table order, for comparing with another.
class Addresses final : public FieldPass {
public:
  Addresses() : FieldPass(&Take) {}
  std::vector<const void *> list;

private:
  static void Take(FieldPass &p, const KindSteps &, void *m, EntryOptions, ResetStep, const void *, double) {
    Of<Addresses>(p).list.push_back(m);
  }
};

class Comparer final : public FieldPass {
public:
  explicit Comparer(const std::vector<const void *> &o) : FieldPass(&Take), other(o) {}
  const std::vector<const void *> &other;
  size_t next = 0;
  bool equal = true;

private:
  static void Take(FieldPass &p, const KindSteps &k, void *m, EntryOptions o, ResetStep, const void *, double) {
    Comparer &c = Of<Comparer>(p);
    const void *theirs = c.other[c.next++];
    if (c.equal && o.compared) c.equal = k.equal(m, theirs);
  }
};

// The record's asset: the children's own assets, then the record's asset
// with every exported field and extra parameter, in asset order: by place,
// and in table order within one place. Each pass over the table writes the
// entries of one place and finds the next place.
class AssetWriter final : public FieldPass {
public:
  AssetWriter(XMLAssetWriter &w, const std::wstring &own) : FieldPass(&Take, &TakeParam), writer(w), ownUrl(own) {}

  template <class R> void Run(R &record, const char *layout) {
    InPlaceOrder(record, false);
    BeginOwnAsset(writer, ownUrl, record, layout);
    InPlaceOrder(record, true);
    EndOwnAsset(writer);
  }

  XMLAssetWriter &writer;
  const std::wstring &ownUrl;

private:
  template <class R> void InPlaceOrder(R &record, bool params) {
    params_ = params;
    // Places are 0 (none) or more; the first pass only finds the lowest.
    for (place_ = -1; place_ != INT_MAX; place_ = next_) {
      next_ = INT_MAX;
      Over(record);
    }
  }
  // Whether an entry at this place is written in this pass.
  bool Now(int place) {
    if (place > place_ && place < next_) next_ = place;
    return place == place_;
  }
  static void Take(FieldPass &p, const KindSteps &k, void *m, EntryOptions o, ResetStep, const void *, double) {
    AssetWriter &a = Of<AssetWriter>(p);
    if (!o.name || !(a.params_ ? k.param != nullptr : k.asset != nullptr) || !a.Now(o.place)) return;
    std::wstring url = a.ownUrl;
    if (k.asset && !k.ownUrl)
      url += L"/" +
             (o.step ? std::wstring(o.step) : std::wstring(o.name, o.name + std::char_traits<char>::length(o.name)));
    if (a.params_) k.param(a.writer, o.name, m, url);
    else k.asset(a.writer, m, url);
  }
  static void TakeParam(FieldPass &p, const char *name, ParamStep put, const void *value, int place) {
    AssetWriter &a = Of<AssetWriter>(p);
    if (a.params_ && a.Now(place)) put(a.writer, name, value);
  }

  bool params_ = false;
  int place_ = 0, next_ = 0;
};

// The record visitors take records by const reference where they only read;
// fields() itself is not const.
template <class R> R &Mutable(const R &record) { return const_cast<R &>(record); }

} // namespace field_detail

} // namespace TmkLumoCore
