// The render-channel name table.
#include "scenemodel/settings/render_channel_names.h"

#include <iterator>

namespace TmkLumoCore {

namespace {

// Position alone links a name to its id, so inserting or removing a table entry would rename every
// later channel; new names belong at the end.
constexpr int32_t kFirstChannelId = 100;

// By id from kFirstChannelId, without gaps.
constexpr const wchar_t *kChannelNames[] = {
    L"Atmosphere",        // 100
    L"Diffuse",           // 101
    L"Reflection",        // 102
    L"Refraction",        // 103
    L"Self-illumination", // 104
    L"Shadow",            // 105
    L"Specular",          // 106
    L"Lighting",          // 107
    L"GI",                // 108
    L"Caustics",          // 109
    L"Raw GI",            // 110
    L"Raw Light",         // 111
    L"Raw Shadow",        // 112
    L"Velocity",          // 113
    L"RenderID",          // 114
    L"Material ID",       // 115
    L"Node ID",           // 116
    L"ZDepth",            // 117
    L"Reflection Filter", // 118
    L"Raw Reflection",    // 119
    L"Refraction Filter", // 120
    L"Raw Refraction",    // 121
    L"Real Color",        // 122
    L"Normals",           // 123
    L"Background",        // 124
    L"Alpha",             // 125
    L"RGB color",         // 126
    L"Wire Color",        // 127
    L"Matte Shadow",      // 128
    L"Total Light",       // 129
    L"Raw Total Light",   // 130
    L"Bump Normal",       // 131
    L"Sample Rate",       // 132
    L"SSS2",              // 133
};

} // namespace

std::wstring RenderChannelName(int32_t id) {
  // Widened to 64 bits before subtracting, because a very negative id minus 100 would overflow
  // int32_t. Id 125 gives index 25, "Alpha".
  const int64_t index = int64_t(id) - kFirstChannelId;
  // The size is cast to a signed type so that both comparisons are signed. The table's 34 names
  // accept indexes 0 to 33: id 99 gives -1 and id 134 gives 34, and both return the empty text.
  if (index < 0 || index >= int64_t(std::size(kChannelNames))) return std::wstring();
  return kChannelNames[index];
}

} // namespace TmkLumoCore
