// Scene places: a render's message about a loaded instance gains its file
// and line (the parameter's where the scene sets it), one that quotes its
// plug-in name the instance's line; every other message stays as it is.
#include "frontend/progress/scene_places.h"

#include <gtest/gtest.h>

#include <string>

using TmkLumoCore::ScenePlaces;

namespace {

ScenePlaces twoTypes() {
  ScenePlaces places;
  ScenePlaces::Place t;
  t.type = "SettingsRenderChannels";
  t.instance = "60";
  t.file = "dir/scene.xml";
  t.line = 40;
  t.parameterLines = {{"channel_names", 42}};
  places.add(t, {"SettingsRenderChannels@60", "17"});
  for (int k : {0, 1}) {
    ScenePlaces::Place u;
    u.type = "LightOmni";
    u.instance = k ? "b" : "a";
    u.file = "dir/scene.xml";
    u.line = 10 + k;
    places.add(u, {std::string("LightOmni@") + u.instance, std::to_string(20 + k)});
  }
  return places;
}

} // namespace

TEST(ScenePlaces, MessagesAboutAnInstanceShowItsPlace) {
  const ScenePlaces places = twoTypes();
  const struct {
    const char *message, *want;
  } cases[] = {
      // By its plug-in name, its manager id, or its type alone when it is
      // the only one of its type; the parameter's line when the scene sets it.
      {"SettingsRenderChannels (instance SettingsRenderChannels@60): text",
       "dir/scene.xml:40: SettingsRenderChannels (instance 60): text"},
      {"SettingsRenderChannels (instance 17), parameter channel_names: no channel; did you mean Diffuse?",
       "dir/scene.xml:42: SettingsRenderChannels (instance 60), parameter channel_names: no channel; did you mean "
       "Diffuse?"},
      {"SettingsRenderChannels, parameter zdepth_black: text",
       "dir/scene.xml:40: SettingsRenderChannels (instance 60), parameter zdepth_black: text"},
      {"LightOmni (instance 21), parameter intensity: text",
       "dir/scene.xml:11: LightOmni (instance b), parameter intensity: text"},
      // Left as they are: a type with two instances and no instance named,
      // a name no instance has, a message with a place, other forms.
      {"LightOmni: text", "LightOmni: text"},
      {"LightOmni (instance 99): text", "LightOmni (instance 99): text"},
      {"GeomSphere (instance 1): text", "GeomSphere (instance 1): text"},
      {"dir/scene.xml:40: SettingsRenderChannels (instance 60): text",
       "dir/scene.xml:40: SettingsRenderChannels (instance 60): text"},
      {"SettingsRenderChannels (instance 17: text", "SettingsRenderChannels (instance 17: text"},
      {"SettingsRenderChannels renders nothing", "SettingsRenderChannels renders nothing"},
      {"", ""},
      // Other forms that quote a plug-in name: the first known one's place.
      {"No geometry source specified for node \"x\" or \"LightOmni@b\"\n",
       "dir/scene.xml:11: No geometry source specified for node \"x\" or \"LightOmni@b\"\n"},
      {"Could not load \"LightOmni@a", "Could not load \"LightOmni@a"},
      {"GeomSphere (instance 1): \"LightOmni@a\" is near", "dir/scene.xml:10: GeomSphere (instance 1): \"LightOmni@a\" is near"},
      {"dir/scene.xml:5: \"LightOmni@a\"", "dir/scene.xml:5: \"LightOmni@a\""},
      {"mesh \"20\"", "mesh \"20\""},
  };
  for (const auto &c : cases) EXPECT_EQ(places.locate(c.message), c.want) << c.message;
}
