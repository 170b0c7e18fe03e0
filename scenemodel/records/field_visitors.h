// The entries of a record's field table as its visitors see them, and the
// visitors behind the operations of records/record_fields.h: the options an
// entry may carry, and one visitor per operation.
#pragma once

#include <algorithm>
#include <functional>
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
struct OnlyWithOption {
  const void *child = nullptr;
  bool (*isSet)(const void *child) = nullptr;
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

struct NoDefault {};

// One entry of a table, as the visitors see it.
template <class K, class T, class D> struct Entry {
  using Kind = K;
  T &member;
  const D *def;
  const char *name = nullptr;
  int place = 0;
  const wchar_t *step = nullptr;
  // The first minor that stores the field; 0: every minor.
  int since = 0;
  int pathBefore = 0;
  bool byHand = false;
  bool compared = true;
  bool shared = false;
  OnlyWithOption onlyWith{};

  // Part of a record of this minor.
  bool StoredIn(int minor) const { return !byHand && since <= minor && onlyWith.Holds(); }
  std::wstring ChildUrl(const std::wstring &ownUrl) const {
    if constexpr (K::kOwnUrl) return ownUrl;
    else
      return ownUrl + L"/" +
             (step ? std::wstring(step) : std::wstring(name, name + std::char_traits<char>::length(name)));
  }
};

template <class E> void Apply(E &e, const char *name) {
  static_assert(E::Kind::kExported, "this kind has no asset parameter");
  e.name = name;
}
template <class E> void Apply(E &e, int place) { e.place = place; }
template <class E> void Apply(E &e, const wchar_t *step) {
  static_assert(E::Kind::kChild, "only children have an asset url segment");
  e.step = step;
}
template <class E> void Apply(E &e, Since s) { e.since = s.minor; }
template <class E> void Apply(E &e, PathBefore p) {
  static_assert(E::Kind::kPathForm, "this kind has no file path form");
  e.pathBefore = p.minor;
}
template <class E> void Apply(E &e, ByHandOption) { e.byHand = true; }
template <class E> void Apply(E &e, NotComparedOption) { e.compared = false; }
template <class E> void Apply(E &e, SharedOption) {
  static_assert(E::Kind::kChild, "only children are deep-copied");
  e.shared = true;
}
template <class E> void Apply(E &e, OnlyWithOption o) { e.onlyWith = o; }
template <class E> void Apply(E &e, NotInAssetOption) {
  e.name = nullptr;
  e.place = 0;
}
template <class E, class O> std::enable_if_t<std::is_base_of_v<ForeignOption, O>> Apply(E &, const O &) {}

// Kinds whose stored form depends on the record's minor read through
// ReadFromMinor(archive, member, minor) in place of Read.
template <class K, class = void> struct ReadsByMinor : std::false_type {};
template <class K> struct ReadsByMinor<K, std::void_t<decltype(&K::ReadFromMinor)>> : std::true_type {};

// The type a kind's default must fit: the member's, or the kind's Default
// where the member is set from a value of another type (a keyframed value
// from its key at time 0).
template <class K, class T, class = void> struct DefaultOf {
  using type = T;
};
template <class K, class T> struct DefaultOf<K, T, std::void_t<typename K::Default>> {
  using type = typename K::Default;
};

template <class K, class T> constexpr void CheckMember() {
  static_assert(std::is_void_v<typename K::Member> || std::is_same_v<T, typename K::Member>,
                "the member's type is not the one this field kind takes");
}

// Turns each entry into an Entry for the visitor's Visit. Visitors that do
// not write assets ignore param.
template <class Visitor> class Base {
public:
  template <class K, class T, class... A> void operator()(const K &, T &member, const A &...args) {
    CheckMember<K, T>();
    if constexpr (K::kHasDefault) {
      static_assert(sizeof...(A) > 0, "a value field names its default");
      WithDefault<K>(member, args...);
    } else {
      Entry<K, T, NoDefault> e{member, nullptr};
      (Apply(e, args), ...);
      static_cast<Visitor &>(*this).Visit(e);
    }
  }
  template <class T> void param(const char *, const T &, int = 0) {}

private:
  template <class K, class T, class D, class... A> void WithDefault(T &member, const D &def, const A &...args) {
    static_assert(std::is_assignable_v<typename DefaultOf<K, T>::type &, const D &>,
                  "the default does not fit the member");
    Entry<K, T, D> e{member, &def};
    (Apply(e, args), ...);
    static_cast<Visitor &>(*this).Visit(e);
  }
};

class RequiredCheck : public Base<RequiredCheck> {
public:
  template <class E> void Visit(E &e) {
    if constexpr (E::Kind::kRequired)
      if (!e.byHand && !e.member) complete = false;
  }
  bool complete = true;
};

class Writer : public Base<Writer> {
public:
  explicit Writer(QuickArchive &a) : archive(a) {}
  template <class E> void Visit(E &e) {
    if (ok && !e.byHand && e.onlyWith.Holds()) ok = E::Kind::Write(archive, e.member);
  }
  QuickArchive &archive;
  bool ok = true;
};

class Reader : public Base<Reader> {
public:
  Reader(QuickArchive &a, int m) : archive(a), minor(m) {}
  template <class E> void Visit(E &e) {
    if (!ok || !e.StoredIn(minor)) return;
    if constexpr (E::Kind::kPathForm) {
      if (minor < e.pathBefore) {
        ok = E::Kind::ReadPath(archive, e.member);
        return;
      }
    }
    if constexpr (ReadsByMinor<typename E::Kind>::value) ok = E::Kind::ReadFromMinor(archive, e.member, minor);
    else ok = E::Kind::Read(archive, e.member);
  }
  QuickArchive &archive;
  int minor;
  bool ok = true;
};

class Resetter : public Base<Resetter> {
public:
  template <class E> void Visit(E &e) {
    if constexpr (E::Kind::kHasDefault) E::Kind::Reset(e.member, *e.def);
    else E::Kind::Reset(e.member);
  }
};

class Cloner : public Base<Cloner> {
public:
  explicit Cloner(bool r) : renaming(r) {}
  template <class E> void Visit(E &e) {
    if constexpr (E::Kind::kChild) {
      if (e.shared) return;
      if (renaming) E::Kind::CloneRenaming(e.member);
      else E::Kind::Clone(e.member);
    }
  }
  bool renaming;
};

// The members of one record in table order, for comparing with another.
class Addresses : public Base<Addresses> {
public:
  template <class E> void Visit(E &e) { list.push_back(&e.member); }
  std::vector<const void *> list;
};

class Comparer : public Base<Comparer> {
public:
  explicit Comparer(const std::vector<const void *> &o) : other(o) {}
  template <class E> void Visit(E &e) {
    using T = std::remove_reference_t<decltype(e.member)>;
    const T &theirs = *static_cast<const T *>(other[next++]);
    if (equal && e.compared) equal = E::Kind::Equal(e.member, theirs);
  }
  const std::vector<const void *> &other;
  size_t next = 0;
  bool equal = true;
};

// The exported entries and extra parameters, then written in asset order.
class AssetPlan : public Base<AssetPlan> {
public:
  AssetPlan(XMLAssetWriter &w, const std::wstring &own) : writer(w), ownUrl(own) {}
  // Entries are copied: the steps run after fields() has returned.
  template <class E> void Visit(E &e) {
    if constexpr (E::Kind::kExported) {
      if (!e.name) return;
      if constexpr (E::Kind::kChild) {
        const std::wstring url = e.ChildUrl(ownUrl);
        Add(e.place, [this, e, url] { E::Kind::Asset(writer, e.member, url); },
            [this, e, url] { E::Kind::Param(writer, e.name, e.member, url); });
      } else {
        Add(e.place, nullptr, [this, e] { E::Kind::Param(writer, e.name, e.member, ownUrl); });
      }
    }
  }
  template <class T> void param(const char *name, const T &value, int place = 0) {
    Add(place, nullptr, [this, name, value] { field_io::PutParam(writer, name, value); });
  }

  void Run(const TormakXMLSerializable &record, const char *layout) {
    std::stable_sort(steps_.begin(), steps_.end(), [](const Step &a, const Step &b) { return a.place < b.place; });
    for (const Step &s : steps_)
      if (s.asset) s.asset();
    BeginOwnAsset(writer, ownUrl, record, layout);
    for (const Step &s : steps_) s.param();
    EndOwnAsset(writer);
  }

  XMLAssetWriter &writer;
  const std::wstring &ownUrl;

private:
  struct Step {
    int place;
    std::function<void()> asset, param;
  };
  void Add(int place, std::function<void()> asset, std::function<void()> param) {
    steps_.push_back({place, std::move(asset), std::move(param)});
  }
  std::vector<Step> steps_;
};

// The record visitors take records by const reference where they only read;
// fields() itself is not const.
template <class R> R &Mutable(const R &record) { return const_cast<R &>(record); }

} // namespace field_detail

} // namespace TmkLumoCore
