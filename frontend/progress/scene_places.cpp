// The place of the instance a render message names, put in front of it.
#include "frontend/progress/scene_places.h"

#include "lumo/scene_message.h"

namespace TmkLumoCore {

namespace {

// Works out which loaded instance a message is about and puts its file and line in front. add
// files each place under its names and its type; locate takes the message apart, looks the
// instance up, and falls back to quotedPlace when that fails. The maps hold indexes into places_,
// which only grows, so they stay valid. Nothing here locks, so callers must keep add and locate
// apart.
constexpr size_t npos = size_t(-1);

// "TYPE (instance X), parameter P: TEXT" (the instance and the parameter
// each may be missing) taken apart; false for any other message, one with
// a file in front among them.
struct Subject {
  std::string type, instance, parameter, text;
  bool hasInstance = false;
};

// "Foo (instance 3), parameter bar: bad" gives type Foo, instance 3, parameter bar and text bad.
// On false, s may be partly filled and must not be used.
bool parse(const std::string &m, Subject &s) {
  size_t at = m.find_first_of(" ,:");
  if (at == std::string::npos || at == 0) return false;
  s.type = m.substr(0, at);
  static const char kInstance[] = " (instance ", kParameter[] = ", parameter ";
  if (m.compare(at, sizeof kInstance - 1, kInstance) == 0) {
    const size_t from = at + sizeof kInstance - 1, to = m.find(')', from);
    if (to == std::string::npos) return false;
    s.instance = m.substr(from, to - from);
    s.hasInstance = true;
    at = to + 1;
  }
  if (m.compare(at, sizeof kParameter - 1, kParameter) == 0) {
    const size_t from = at + sizeof kParameter - 1, to = m.find(':', from);
    if (to == std::string::npos) return false;
    s.parameter = m.substr(from, to - from);
    at = to;
  }
  // A message starting "name:12: " stops at its first colon and fails here, because a digit
  // follows instead of a blank.
  if (m.compare(at, 2, ": ") != 0) return false;
  s.text = m.substr(at + 2);
  return true;
}

} // namespace

void ScenePlaces::add(const Place &place, const std::vector<std::string> &names) {
  const size_t index = places_.size();
  places_.push_back(place);
  for (const std::string &name : names) {
    if (name.empty()) continue;
    // A later instance with the same type and name replaces the earlier one, while emplace below
    // keeps the first. Names made only of digits are left out there, so a quoted number is not
    // taken for an instance.
    byName_[{place.type, name}] = index;
    if (name.find_first_not_of("0123456789") != std::string::npos) byQuotedName_.emplace(name, index);
  }
  const auto it = byType_.find(place.type);
  // The second instance of a type turns its entry into npos, and later ones leave it so: the type
  // alone no longer tells which is meant.
  if (it == byType_.end()) byType_[place.type] = index;
  else it->second = npos;
}

std::string ScenePlaces::quotedPlace(const std::string &message) const {
  for (size_t open = message.find('"'); open != std::string::npos;) {
    const size_t close = message.find('"', open + 1);
    if (close == std::string::npos) break;
    const auto it = byQuotedName_.find(message.substr(open + 1, close - open - 1));
    if (it != byQuotedName_.end()) {
      const Place &p = places_[it->second];
      // A message with its place already.
      if (message.compare(0, p.file.size() + 1, p.file + ":") == 0) return message;
      return p.file + ":" + std::to_string(p.line) + ": " + message;
    }
    // Quotes are taken in pairs, so the search resumes after the closing one.
    open = message.find('"', close + 1);
  }
  return message;
}

std::string ScenePlaces::locate(const std::string &message) const {
  Subject s;
  if (!parse(message, s)) return quotedPlace(message);
  size_t index = npos;
  if (s.hasInstance) {
    const auto it = byName_.find({s.type, s.instance});
    if (it != byName_.end()) index = it->second;
  } else {
    const auto it = byType_.find(s.type);
    if (it != byType_.end()) index = it->second;
  }
  // Covers both an unknown instance and a type with several.
  if (index == npos) return quotedPlace(message);
  const Place &p = places_[index];
  LUtils::MessagePlace where;
  where.file = p.file.c_str();
  where.line = p.line;
  where.pluginType = p.type.c_str();
  where.instance = p.instance.c_str();
  if (!s.parameter.empty()) {
    where.parameter = s.parameter.c_str();
    const auto line = p.parameterLines.find(s.parameter);
    if (line != p.parameterLines.end()) where.line = line->second;
  }
  const std::string located = LUtils::sceneMessage(where, s.text.c_str());
  // An empty result falls back to the original message, so its text is not lost.
  return located.empty() ? message : located;
}

} // namespace TmkLumoCore
