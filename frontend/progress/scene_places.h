// ScenePlaces: where in its scene file each plug-in instance was loaded, so
// that a message the render gives about an instance ("TYPE (instance X),
// parameter P: TEXT", in the one-line form of scene messages but with no
// file) shows the file and line as the loader's own messages do.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TmkLumoCore {

class ScenePlaces {
public:
  struct Place {
    std::string type;      // the plug-in type
    std::string instance;  // the instance id the scene gives it
    std::string file;      // the scene's path as the user gave it
    int line = 0;          // the line of its Plugin element
    // The line of each parameter the scene sets on it.
    std::map<std::string, int> parameterLines;
  };

  // An instance that messages may name by any of `names` (the plug-in's
  // name, its id in the plug-in manager) or, when it is the only instance of
  // its type, by its type alone.
  void add(const Place &place, const std::vector<std::string> &names);

  // The message with the place of the instance it names put in front
  // ("FILE:LINE: TYPE (instance ID), parameter P: TEXT", LINE the
  // parameter's when the scene sets it). A message in another form that
  // quotes an instance's plug-in name ("... for node \"TormakNode@3\"") gets
  // "FILE:LINE: " of the first such instance in front. Any other message as
  // it is.
  std::string locate(const std::string &message) const;

private:
  std::string quotedPlace(const std::string &message) const;

  std::vector<Place> places_;
  // (type, a name of the instance) -> the index of its place.
  std::map<std::pair<std::string, std::string>, size_t> byName_;
  // A name that is not a number (a plug-in name) -> the index of its place.
  std::map<std::string, size_t> byQuotedName_;
  // type -> the index of its only instance's place, or npos for several.
  std::map<std::string, size_t> byType_;
};

} // namespace TmkLumoCore
