// The names of the render channels, by the channel ids the all-settings
// record stores (100 to 133).
#pragma once

#include <cstdint>
#include <string>

namespace TmkLumoCore {

// The channel's name; the empty text for an id outside the table.
std::wstring RenderChannelName(int32_t id);

} // namespace TmkLumoCore
