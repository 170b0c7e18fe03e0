// The one form of a message to a user about a scene, a plug-in or one of its
// parameters, and the closest known name a misspelt one suggests:
//   scene.xml:195: LightOmnii (instance 4): no such plug-in type; did you mean LightOmni?
// Scene loaders, the front end and plug-ins all make their messages here.
#pragma once

#include <string>

namespace LUtils {

// What a message is about. Every field may be null (or 0 for line): the
// message then leaves that part out. The texts are not copied.
struct MessagePlace {
  const char *file = nullptr;      // the scene's path as the user gave it
  int line = 0;                    // the line of the element at fault, from 1
  const char *pluginType = nullptr;
  const char *instance = nullptr;  // the instance's id in the scene, or its name
  const char *parameter = nullptr;
};

// Writes "FILE:LINE: TYPE (instance ID), parameter NAME: TEXT; did you mean
// SUGGESTION?" into out (at most size - 1 characters and a terminating zero;
// nothing when size <= 0), with the parts that are null left out. Line
// breaks and other control characters of every part become blanks, so the
// message is one line. Answers the length of the whole message, which may be
// more than was written (as snprintf). Any thread.
int formatSceneMessage(char *out, int size, const MessagePlace &where, const char *text,
                       const char *suggestion = nullptr);

// The same message as a string (empty when memory runs out).
std::string sceneMessage(const MessagePlace &where, const char *text, const char *suggestion = nullptr);

// The index of the name in names[0 .. count - 1] closest to given, or -1 when
// none is close enough to be what was meant: case is ignored, and a name is
// close when an edit of at most one character in three (at most three
// edits, one for names of up to three characters) makes it out of given,
// where an edit inserts, removes or replaces a character or swaps two
// neighbours. The first of equally close names wins; null names are skipped.
int closestName(const char *given, const char *const *names, int count);

} // namespace LUtils
